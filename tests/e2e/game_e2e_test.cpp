// The built game in a pseudo-terminal, read back through a real terminal emulator: what a
// player sees and types.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"

namespace psr::e2e {
namespace {

using namespace std::chrono_literals;

Color indexed(int index) {
  return {.is_default = false, .indexed = true, .index = index};
}
Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return {.is_default = false, .indexed = false, .red = r, .green = g, .blue = b};
}

TEST(Game, TitleMenuAndFarewellAsThePlayerSeesThem) {
  PtySession session;
  ASSERT_TRUE(session.started());
  // A frame may arrive in several reads: wait for its last part, the cursor.
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  ASSERT_TRUE(session.wait_until([&] { return session.cursor() == Cursor{5, 63, true}; }));
  const Cell cell = session.cell(5, 8);
  EXPECT_EQ(cell.foreground, indexed(15)) << "bright white";
  EXPECT_EQ(cell.background, indexed(6)) << "cyan is ANSI index 6";
  EXPECT_EQ(session.cell(25, 80).background, indexed(6)) << "the whole screen is cyan";

  session.send("x\r");  // refused: no trace
  session.read_for(200ms);
  EXPECT_EQ(session.text(5, 63, 1), " ");
  EXPECT_EQ(session.cursor(), (Cursor{5, 63, true}));

  session.send("y");
  ASSERT_TRUE(session.wait_for_text(11, 1, "       ... Press a Key to Play", 10s));
  EXPECT_EQ(session.text(5, 63, 1), "Y");
  EXPECT_TRUE(session.wait_until([&] { return !session.cursor().visible; }));
  session.send(" ");
  ASSERT_TRUE(session.wait_for_text(2, 19, kMenuWelcome));
  EXPECT_EQ(session.text(13, 30, 7), "(P/S/R)");
  session.send("Q");
  expect_exited_cleanly(session);
  EXPECT_EQ(session.cursor(), (Cursor{11, 1, true}));
  EXPECT_EQ(session.text(10, 5, static_cast<int>(kFarewell.size())), kFarewell)
      << "the farewell stays";
}

TEST(Game, ATurnShowsItsResultThenTheMenuAgain) {
  PtySession session;
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  session.send("y");
  ASSERT_TRUE(session.wait_for_text(11, 1, "       ... Press a Key to Play", 10s));
  session.send(" ");
  ASSERT_TRUE(session.wait_for_text(2, 19, kMenuWelcome));
  session.send("r");
  ASSERT_TRUE(session.wait_for_text(8, 3, "You chose Rock..."));
  const std::string verdict = session.text(12, 5);
  const bool smiles = verdict.find("You WON!!!") != std::string::npos ||
                      verdict.find("No Winner!!!") != std::string::npos;
  EXPECT_EQ(verdict.find("\u263A") != std::string::npos, smiles) << verdict;
  // The menu comes back by itself after the tune and the pause.
  ASSERT_TRUE(session.wait_for_text(2, 19, kMenuWelcome, 10s));
  session.send("q");
  expect_exited_cleanly(session);
}

TEST(Game, EscAloneAnswersTheTitleAndTrueColourShowsThePcShades) {
  SessionOptions options;
  options.environment = {{"COLORTERM", "truecolor"}};
  PtySession session(options);
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  ASSERT_TRUE(session.wait_until([&] { return session.cursor().visible; }));
  EXPECT_EQ(session.cell(5, 8).foreground, rgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(session.cell(5, 8).background, rgb(0x00, 0xAA, 0xAA));
  session.send("\x1b");  // a lone Esc is the Esc key once no sequence follows it
  ASSERT_TRUE(session.wait_for_text(10, 5, kFarewell));
  expect_exited_cleanly(session);
}

TEST(Game, CtrlBackslashIsCtrlBreakAndCtrlCIsAKey) {
  PtySession session;
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  session.send("\x03");  // Ctrl+C: an ordinary key, refused
  session.read_for(200ms);
  ASSERT_FALSE(session.wait_exit(0ms));
  session.send("y");
  ASSERT_TRUE(session.wait_for_text(11, 1, "       ... Press a Key to Play", 10s));
  session.send(" ");
  ASSERT_TRUE(session.wait_for_text(2, 19, kMenuWelcome));
  session.send("\x1c");  // Ctrl+\: the break request, acted on at the next key
  session.read_for(200ms);
  ASSERT_FALSE(session.wait_exit(0ms));
  session.send("p");  // not examined: the program ends instead of playing a turn
  expect_exited_cleanly(session);
  EXPECT_EQ(session.text(2, 19, static_cast<int>(kMenuWelcome.size())), kMenuWelcome)
      << "the menu stays, with no farewell";
  EXPECT_EQ(session.text(10, 5, 8), "        ");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers' shadow memory needs all address space
#else
constexpr bool kSanitized = false;
#endif

TEST(Game, RefusesToStartWithTooLittleMemory) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer";
  // 40 MB of address space lets the program load but not obtain what it needs.
  SessionOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "ulimit -v 40000 && exec \"$0\"", program_path()};
  PtySession session(options);
  ASSERT_TRUE(session.started());
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  EXPECT_EQ(session.output(), "Program too big");
}

TEST(Game, WithoutATerminalSaysSoAndTouchesNothing) {
  // Named after this process: other test runs may be here at the same time.
  const std::string base = testing::TempDir() + "psr_no_tty_" + std::to_string(getpid());
  const std::string out = base + ".out";
  const std::string err = base + ".err";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + program_path() +
                              "' < /dev/null > '" + out + "' 2> '" + err + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const auto contents = [](const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
  };
  EXPECT_EQ(contents(out), "");
  EXPECT_EQ(contents(err), "psr: standard input and output must be a terminal\n");
}

}  // namespace
}  // namespace psr::e2e
