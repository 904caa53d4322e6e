// The terminal machine in a real pseudo-terminal: the terminal given back on every way
// out, the display drawn without the terminal scrolling, the small-terminal notice, and
// an idle wait that costs nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"

#ifndef PSR_PROBE_PATH
// Used only when the build defines no path of its own for the probe.
#define PSR_PROBE_PATH "terminal_probe"
#endif

namespace psr::e2e {
namespace {

// Runs the probe in place of the session's default program. The width stays at the SessionOptions
// default, and the tests below count on it being 80 columns.
SessionOptions probe(int rows = 25) {
  SessionOptions options;
  options.program = PSR_PROBE_PATH;
  options.rows = rows;
  return options;
}

SessionOptions game(int rows = 25) {
  SessionOptions options;
  options.rows = rows;
  return options;
}

TEST(TerminalGiveBack, FarewellStaysWithTheCursorBelowIt) {
  PtySession session(game());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(reach_title(session));
  // Raw mode while the game runs: no echo, no line editing, no signal keys.
  const termios held = session.terminal_mode();
  // With ISIG off the terminal driver turns no key into a signal, and with IXON off Ctrl+S does
  // not hold back output, so the four control bytes sent below reach the program as plain input.
  EXPECT_EQ(held.c_lflag & (ECHO | ICANON | ISIG), 0U);
  EXPECT_EQ(held.c_iflag & IXON, 0U);

  // Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q are keys like any other (the title question
  // refuses them): none stops, ends or freezes the program.
  session.send("\x03\x1a\x13\x11");
  // Sent behind the control bytes, so this answer takes effect only if the program is still
  // running and reading after them.
  session.send("n");
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  expect_terminal_given_back(session);
  EXPECT_EQ(session.text(10, 5, static_cast<int>(kFarewell.size())), kFarewell);
  EXPECT_EQ(session.cursor(), (Cursor{11, 1, true}));
  // The match keeps iterators into the session's output, so its groups are read before the session
  // reads any more.
  std::smatch match;
  ASSERT_TRUE(std::regex_search(session.output(), match, give_back_at_end()));
  // Groups 2 and 3 are the row and column of the last cursor placement. They must agree with the
  // emulated cursor above: the farewell is on row 10, the cursor on row 11, column 1.
  EXPECT_EQ(match[2].str() + ";" + match[3].str(), "11;1");
  EXPECT_FALSE(match[1].matched) << "no kitty flags were pushed, so none are popped";
}

TEST(TerminalGiveBack, CrashesInsideTheProgram) {
  struct Case {
    const char* name;
    const char* key;
    int signal_number;
    std::string_view said;  // on standard error, once it is the user's again
  };
  for (const Case& crash :
       {Case{"uncaught exception", "x", SIGABRT, "psr: uncaught exception: probe asked to throw"},
        Case{"memory fault", "s", SIGSEGV, ""}, Case{"stack overflow", "o", SIGSEGV, ""},
        Case{"stack overflow on another thread", "t", SIGSEGV, ""}}) {
    SCOPED_TRACE(crash.name);
    PtySession session(probe());
    ASSERT_TRUE(session.started());
    // The '#' in the bottom right corner shows that the probe holds the terminal and has drawn
    // that far; a key sent earlier could crash it before there was anything to give back.
    ASSERT_TRUE(session.wait_until([&] { return session.cell(25, 80).character == U'#'; }));
    session.send(crash.key);
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(describe_status(*status), "killed by signal " + std::to_string(crash.signal_number));
    EXPECT_TRUE(same_line_discipline(session.terminal_mode(), session.initial_mode()));
    const std::size_t given_back = session.output().rfind("\x1b[?25h");
    // Must stop the test here: npos + 6 wraps round to 5, and the check below would then search
    // nearly the whole output.
    ASSERT_NE(given_back, std::string::npos);
    // The 6 is the length of the show-cursor sequence, ESC [ ? 2 5 h. Plain text may follow it,
    // such as the exception's message, but no further escape sequence.
    EXPECT_EQ(session.output().substr(given_back + 6).find("\x1b["), std::string::npos)
        << "nothing of the display after the give-back";
    if (!crash.said.empty()) {
      // Searched from the give-back on, so a message written while the display was still up does
      // not count.
      EXPECT_NE(session.output().find(crash.said, given_back), std::string::npos);
    }
  }
}

TEST(TerminalGiveBack, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  PtySession session(game());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(reach_menu(session));

  session.send_signal(SIGTSTP);
  ASSERT_TRUE(session.wait_stopped());
  expect_terminal_given_back(session);
  // The first painting already holds the bytes awaited below; searching from this offset counts
  // only what is written after the stop.
  const std::size_t stopped_at = session.output().size();

  // Continued, it takes the terminal again and paints the whole menu anew.
  session.send_signal(SIGCONT);
  ASSERT_TRUE(session.wait_until([&] {
    return (session.terminal_mode().c_lflag & (ECHO | ICANON | ISIG)) == 0 &&
           session.output().find("\x1b[?7l", stopped_at) != std::string::npos &&
           session.output().find(std::string{kMenuWelcome}, stopped_at) != std::string::npos;
  }));
  EXPECT_EQ(session.text(2, 19, static_cast<int>(kMenuWelcome.size())), kMenuWelcome);
  EXPECT_FALSE(session.cursor().visible);

  expect_quit_from_menu(session);
}

TEST(TerminalGiveBack, HangUpEndsTheProgram) {
  // Ignored, as under nohup, the hang-up signal never comes: the end of input ends it.
  for (bool hang_up_ignored : {false, true}) {
    SCOPED_TRACE(hang_up_ignored ? "SIGHUP ignored" : "SIGHUP default");
    SessionOptions options = game();
    if (hang_up_ignored) options.ignored_signals = {SIGHUP};
    PtySession session(options);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(reach_title(session));
    session.hang_up();
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status) << "still running after the terminal hung up";
    // A process cannot die of a signal it ignores, so in the second run this status means that the
    // program put the default action back and ended itself with SIGHUP.
    EXPECT_EQ(describe_status(*status), "killed by signal " + std::to_string(SIGHUP));
  }
}

TEST(TerminalScreen, EveryCellIncludingBottomRightWithoutScrolling) {
  PtySession session(probe());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_until([&] { return session.cell(25, 80).character == U'#'; }));
  // The terminal was blank: nothing went into the scrollback, and nothing scrolled since.
  EXPECT_EQ(session.scrolled_lines(), 0);
  for (int row = 1; row <= 25; ++row) {
    std::string expected;
    for (int column = 1; column <= 80; ++column) {
      // The alphabet shifts by one letter per row: row 1 starts with A, row 2 with B, and column
      // 27 of row 1 is A again. A picture moved by one row or column therefore matches nowhere.
      // Row 25, column 80 would be (24 + 79) % 26 = 25, a Z, which the '#' replaces.
      expected += static_cast<char>('A' + (row - 1 + column - 1) % 26);
    }
    if (row == 25) expected.back() = '#';
    EXPECT_EQ(session.text(row), expected) << "row " << row;
  }
  const Cell corner = session.cell(25, 80);
  EXPECT_EQ(corner.foreground, (Color{false, true, 15}));
  EXPECT_EQ(corner.background, (Color{false, true, 4}));
  EXPECT_FALSE(session.cursor().visible);

  session.send("q");
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  // Counted again after the exit, since giving the terminal back must not scroll it either.
  EXPECT_EQ(session.scrolled_lines(), 0);
  expect_terminal_given_back(session);
  EXPECT_EQ(session.cursor(), (Cursor{11, 1, true}));
}

TEST(TerminalScreen, SmallTerminalSaysSoAndResizeRepaints) {
  // 50 columns cut the title question off.
  SessionOptions options = game();
  options.columns = 50;
  PtySession session(options);
  ASSERT_TRUE(session.started());
  // The question starts in column 8, so columns 8 to 50 show its first 43 characters.
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion.substr(0, 43)));
  ASSERT_TRUE(session.wait_until([&] {
    return session.text(25).find("needs 80x25") != std::string::npos;
  })) << session.text(25);

  session.resize(25, 80);
  ASSERT_TRUE(session.wait_until(
      [&] { return session.text(25).find("needs 80x25") == std::string::npos; }));
  // The part past column 50 could not be shown before, so finding the question whole proves a
  // repaint and not just the notice being wiped.
  EXPECT_EQ(session.text(5, 8, static_cast<int>(kTitleQuestion.size())), kTitleQuestion);
  session.send("n");
  ASSERT_TRUE(session.wait_exit());
  expect_terminal_given_back(session);
}

// utime + stime of all the process's threads, and their context switches.
struct ProcessUse {
  long long cpu_ticks = 0;
  long long voluntary_switches = 0;
  long long involuntary_switches = 0;
};

// Reads the counters from /proc. The process must still be there: with no stat line, rfind gives
// npos, npos + 2 wraps to 1, and substr throws on the empty string.
ProcessUse process_use(pid_t pid) {
  ProcessUse use;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name stands in parentheses and may itself hold spaces or parentheses, so fields
  // are split only after the last ')'. The first one read is then the state, field 3 of the line,
  // which is why the index starts there; 14 and 15 are utime and stime.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) use.cpu_ticks += std::stoll(field);
  }
  std::error_code error;
  // The stat line above covers the whole process, but context switches are listed per thread, so
  // they are summed over the task directory. If it cannot be opened, the loop does not run and the
  // counts stay 0.
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream status(task.path() / "status");
    for (std::string entry; std::getline(status, entry);) {
      // rfind from position 0 tests the start of the line only. A plain find would also match
      // inside "nonvoluntary_ctxt_switches:". The 24 here and the 27 below are the lengths of the
      // labels, and stoll skips the blank after them.
      if (entry.rfind("voluntary_ctxt_switches:", 0) == 0) {
        use.voluntary_switches += std::stoll(entry.substr(24));
      } else if (entry.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        use.involuntary_switches += std::stoll(entry.substr(27));
      }
    }
  }
  return use;
}

TEST(TerminalIdle, WaitingForAKeyUsesNoCpuAndNoWakeUps) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's own background thread wakes up by itself";
#endif
  PtySession session(game());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(reach_menu(session));
  // Let the audio output's start-up and the last frame settle.
  session.read_for(Timeout{500});
  const ProcessUse before = process_use(session.pid());
  session.read_for(Timeout{2'000});
  const ProcessUse after = process_use(session.pid());
  EXPECT_EQ(after.cpu_ticks, before.cpu_ticks);
  // Catches wake-ups too short to add a clock tick: a thread that wakes and blocks again adds a
  // voluntary switch each time, so a 100 ms poll would show about 20 over the two seconds.
  EXPECT_EQ(after.voluntary_switches, before.voluntary_switches);
}

}  // namespace
}  // namespace psr::e2e
