// The program's conversation with the terminal, end to end: what the terminal showed before
// the game is in its scrollback after it (and nothing more), however the terminal treats a
// resize; a terminal that answers nothing, or late, holds nothing up and leaks nothing to
// the shell; the modes are given back as the terminal had them; a terminal that cannot
// place its cursor is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"

namespace psr::e2e {
namespace {

// The give-back's last bytes: the cursor placed, then the held modes as given back.
const std::regex kModesGivenBack{R"(\x1b\[11;1H((?:\x1b\[\?\d+[hl])+)$)"};

// "line 1" .. "line `count`" as a shell prints them, then the command line.
std::string history(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) text += "line " + std::to_string(line) + "\r\n";
  return text + "$ psr\r\n";
}
std::vector<std::string> history_lines(int count) {
  std::vector<std::string> lines;
  for (int line = 1; line <= count; ++line) lines.push_back("line " + std::to_string(line));
  lines.push_back("$ psr");
  return lines;
}

std::string modes_given_back(const PtySession& session) {
  std::smatch match;
  return std::regex_search(session.output(), match, kModesGivenBack) ? match[1].str() : "";
}

// Whether the program still holds the terminal: its line discipline not given back, nor
// its modes.
bool still_held(PtySession& session) {
  session.read_for(Timeout{0});
  return !same_line_discipline(session.terminal_mode(), session.initial_mode()) &&
         modes_given_back(session).empty();
}

// Answers the title with "n" and waits for the end.
void leave_at_title(PtySession& session) {
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  session.send("n");
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
}

TEST(TerminalSession, ScrollbackGetsTheLinesThatHoldSomethingAndNoMore) {
  struct Case {
    const char* name;
    std::string shown_before;
    std::vector<std::string> scrollback;
  };
  const std::vector<Case> cases = {
      {"a blank terminal", "", {}},
      {"a few lines, the cursor below them", "one\r\ntwo\r\n$ psr\r\n", {"one", "two", "$ psr"}},
      {"the cursor past column 1", "one\r\n$ ", {"one", "$"}},
      // The first 16 lines were in the scrollback already.
      {"a screenful and more", history(40), history_lines(40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.shown_before = c.shown_before;
    PtySession session(options);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
    EXPECT_EQ(session.scrollback(), c.scrollback);
    leave_at_title(session);
    EXPECT_EQ(session.scrollback(), c.scrollback);
  }
}

TEST(TerminalSession, LinesPulledBackByAResizeGoBackIntoTheScrollback) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // rows, columns, one after the other
    bool pulls_back;
  };
  const std::vector<Case> cases = {
      {"grows, pulling lines back", {{40, 80}}, true},
      {"grows twice in a row, pulling lines back", {{30, 80}, {45, 90}}, true},
      {"shrinks, then grows, pulling lines back", {{20, 80}, {40, 80}}, true},
      {"grows, pulling nothing back", {{40, 80}}, false},
  };
  const std::vector<std::string> before = history_lines(40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.shown_before = history(40);
    options.pulls_back_lines_on_grow = c.pulls_back;
    PtySession session(options);
    ASSERT_TRUE(session.started());
    // The resize comes once the title is drawn whole, its cursor shown at the prompt: the
    // cursor then tells how far a resize moved what the terminal shows.
    ASSERT_TRUE(session.wait_until([&] { return session.cursor() == Cursor{5, 63, true}; }));
    for (const auto& [rows, columns] : c.sizes) session.resize(rows, columns);
    // Repainted at the top once the terminal has said where its cursor went.
    ASSERT_TRUE(session.wait_until([&] {
      return session.text(5, 8, static_cast<int>(kTitleQuestion.size())) == kTitleQuestion &&
             session.text(1).find("line") == std::string::npos;
    }));
    leave_at_title(session);
    const std::vector<std::string> scrollback = session.scrollback();
    ASSERT_GE(scrollback.size(), before.size());
    EXPECT_EQ(std::vector(scrollback.begin(), scrollback.begin() + std::ssize(before)), before);
    if (c.sizes.size() == 1) {
      EXPECT_EQ(scrollback, before) << "growing adds nothing to it";
    }
  }
}

TEST(TerminalSession, ModesGivenBackAsTheTerminalHadThem) {
  struct Case {
    const char* name;
    std::string shown_before;
    std::string given_back;
    bool cursor_visible;
  };
  // The emulator answers the mode queries for autowrap and the cursor, and does not know
  // Esc-prefixed Alt, which is then left alone.
  const std::vector<Case> cases = {
      {"as terminals start", "", "\x1b[?7h\x1b[?25h", true},
      {"autowrap off and the cursor hidden before", "\x1b[?7l\x1b[?25l", "\x1b[?7l\x1b[?25l",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.shown_before = c.shown_before;
    PtySession session(options);
    ASSERT_TRUE(session.started());
    leave_at_title(session);
    EXPECT_EQ(modes_given_back(session), c.given_back);
    EXPECT_EQ(session.cursor().visible, c.cursor_visible);
  }
}

TEST(TerminalSession, ASilentTerminalHoldsNothingUpAndItsLateAnswerNeverReachesTheShell) {
  for (const bool answers_late : {true, false}) {
    SCOPED_TRACE(answers_late ? "answers at the very end" : "never answers");
    SessionOptions options;
    options.shown_before = "one\r\ntwo\r\n$ psr\r\n";
    PtySession session(options);
    ASSERT_TRUE(session.started());
    session.hold_answers();
    // Typed ahead, before the program has even started.
    session.send("n");
    ASSERT_TRUE(session.wait_for_text(10, 5, kFarewell));
    if (answers_late) {
      // The answers come once the program, the farewell shown, waits for them: after it
      // would have given the terminal back had it not waited.
      ASSERT_TRUE(session.wait_until_program_waits()) << "never waited for the answers";
      ASSERT_TRUE(still_held(session)) << "given back before the answers came";
      session.release_answers();
    }
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(describe_status(*status), "exited 0");
    session.read_for(Timeout{100});
    EXPECT_EQ(session.unread_input(), "") << "an answer is left for the shell";
    EXPECT_EQ(session.text(11), std::string(80, ' ')) << "an answer was echoed";
    // Where the cursor was never told, a whole page went into the scrollback.
    const std::vector<std::string> scrollback = session.scrollback();
    ASSERT_EQ(scrollback.size(), 25U);
    EXPECT_EQ(std::vector(scrollback.begin(), scrollback.begin() + 3),
              (std::vector<std::string>{"one", "two", "$ psr"}));
    // Modes the terminal never told of are given back in their default states.
    EXPECT_EQ(modes_given_back(session),
              answers_late ? "\x1b[?7h\x1b[?25h" : "\x1b[?7h\x1b[?1036l\x1b[?25h");
  }
}

TEST(TerminalSession, AKeyReleasedAsTheProgramEndsNeverReachesTheShell) {
  SessionOptions options;
  options.speaks_kitty_keyboard = true;
  PtySession session(options);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  // The flags are pushed once the program has read their answer, which may come after the
  // title: the start waits only for the cursor's position.
  ASSERT_TRUE(session.wait_until([&] {
    return session.output().find("\x1b[>27u") != std::string::npos;
  })) << "flags pushed";
  session.hold_answers();
  session.send("\x1b[110u");  // "n" pressed, as the kitty protocol reports it
  // The flags are popped before the end, and the terminal asked to answer after the pop;
  // the key is let go before the terminal has read the pop, so it still reports the
  // release, which comes after the program would have given the terminal back had it not
  // waited for the answer.
  ASSERT_TRUE(session.wait_until(
      [&] { return session.output().find("\x1b[<u\x1b[c") != std::string::npos; }));
  ASSERT_TRUE(session.wait_until_program_waits()) << "never waited for the answer";
  ASSERT_TRUE(still_held(session)) << "given back before the answer came";
  session.send("\x1b[110;1:3u");
  session.release_answers();
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  EXPECT_EQ(session.unread_input(), "");
  EXPECT_EQ(session.output().find("\x1b[<u", session.output().find("\x1b[<u\x1b[c") + 1),
            std::string::npos)
      << "popped once";
}

TEST(TerminalSession, WhatIsTypedAfterTheLastAnswerIsLeftForTheShell) {
  SessionOptions options;
  options.speaks_kitty_keyboard = true;
  PtySession session(options);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  session.hold_answers();
  session.send("\x1b[110u");  // "n" pressed, as the kitty protocol reports it
  ASSERT_TRUE(session.wait_until(
      [&] { return session.output().find("\x1b[<u\x1b[c") != std::string::npos; }));
  // In one write: the release still encoded under the flags, the answer to the question
  // asked after the pop, and what the player types next, for the shell.
  session.send("\x1b[110;1:3u\x1b[?62;22cls");
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  EXPECT_EQ(session.unread_input(), "ls");
}

TEST(TerminalSession, ATerminalThatCannotPlaceItsCursorIsRefusedUntouched) {
  struct Case {
    const char* name;
    std::optional<std::string> term;
    std::string_view said;
  };
  const std::vector<Case> cases = {
      {"TERM=dumb", "dumb",
       "psr: a dumb terminal cannot show the game: it needs one that places its cursor\r\n"},
      {"TERM unset", std::nullopt,
       "psr: TERM is not set: the game needs a terminal that can place its cursor\r\n"},
      {"TERM empty", "",
       "psr: TERM is not set: the game needs a terminal that can place its cursor\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.environment = {{"TERM", c.term}};
    PtySession session(options);
    ASSERT_TRUE(session.started());
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(describe_status(*status), "exited 1");
    EXPECT_EQ(session.output(), c.said);
    EXPECT_LT(c.said.size() - 2, 80u) << "one line of an 80-column terminal, not wrapped";
    EXPECT_TRUE(same_line_discipline(session.terminal_mode(), session.initial_mode()));
  }
}

}  // namespace
}  // namespace psr::e2e
