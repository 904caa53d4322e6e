// The built game started in odd circumstances: without one of its standard descriptors or
// with one it cannot use, on a terminal reporting an absurd size, with audio libraries
// that like to print.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"

namespace psr::e2e {
namespace {

constexpr std::string_view kNotATerminal = "psr: standard input and output must be a terminal";

TEST(StartedWithAnUnusableStandardDescriptor, InputOrOutputIsNotATerminalToPlayOn) {
  const struct {
    const char* what;
    std::vector<int> closed;
    std::vector<std::pair<int, int>> reopened;
  } cases[] = {
      {"input closed", {0}, {}},
      {"output closed", {1}, {}},
      {"input the terminal opened for writing only", {}, {{0, O_WRONLY}}},
      {"output the terminal opened for reading only", {}, {{1, O_RDONLY}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions options;
    options.closed_descriptors = c.closed;
    options.reopened_descriptors = c.reopened;
    PtySession session(options);
    ASSERT_TRUE(session.started());
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(describe_status(*status), "exited 1");
    EXPECT_NE(session.output().find(kNotATerminal), std::string::npos) << session.output();
    EXPECT_TRUE(same_line_discipline(session.terminal_mode(), session.initial_mode()));
  }
}

TEST(StartedWithoutAStandardDescriptor, ErrorClosedPlaysAsUsual) {
  SessionOptions options;
  options.closed_descriptors = {2};
  PtySession session(options);
  ASSERT_TRUE(session.started());
  // The opening tune ends by itself: the output's wake-ups reach the program's wait.
  ASSERT_TRUE(reach_menu(session));
  expect_quit_from_menu(session);
}

TEST(StartedOnAnAbsurdTerminal, PushesABoundedScrollback) {
  SessionOptions options;
  options.reported_rows = 65'535;
  PtySession session(options);
  ASSERT_TRUE(session.started());
  // Not told where the cursor is, the program pushes what it takes for a whole page.
  session.hold_answers();
  ASSERT_TRUE(reach_title(session));
  session.release_answers();
  const std::string& output = session.output();
  const std::size_t cleared = output.find("\x1b[2;1H\x1b[J");
  ASSERT_NE(cleared, std::string::npos);
  const auto line_feeds =
      std::count(output.begin(), output.begin() + static_cast<long>(cleared), '\n');
  EXPECT_GE(line_feeds, 25);
  EXPECT_LE(line_feeds, 1000);
  session.send("n");
  ASSERT_TRUE(session.wait_exit());
  expect_terminal_given_back(session);
}

TEST(StartedWithPrintingAudioLibraries, NothingOfTheirsReachesTheDisplay) {
  // ALSA without a configuration prints a line for every device it fails to open.
  SessionOptions options;
  options.environment = {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", "/nonexistent"}};
  PtySession session(options);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(reach_menu(session));
  session.send("q");
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  EXPECT_EQ(session.output().find("ALSA"), std::string::npos) << session.output();
  expect_terminal_given_back(session);
}

}  // namespace
}  // namespace psr::e2e
