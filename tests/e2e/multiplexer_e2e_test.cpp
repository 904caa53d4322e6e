// The game under the terminal multiplexers players run it in, driven as a player would:
// tmux (its own server on a private socket, keys sent and the pane read back with its
// commands) and GNU screen inside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"

namespace psr::e2e {
namespace {

// What a shell command printed (its standard output).
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

bool installed(std::string_view program) {
  return output_of("command -v " + std::string(program)).find(program) != std::string::npos;
}

// Single-quoted for the shell.
std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Polls `condition` until it holds or `timeout` has passed.
template <typename Condition>
bool eventually(Condition condition, Timeout timeout = kDefaultTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// A tmux server of the test's own, with no configuration read, and one session in it.
class Tmux {
 public:
  Tmux(const std::string& command, int columns, int rows)
      : socket_(std::filesystem::temp_directory_path() /
                ("psr-e2e-tmux-" + std::to_string(getpid()))) {
    run("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
        std::to_string(rows) + " " + shell_quoted(command));
  }
  ~Tmux() {
    run("kill-server");
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string run(const std::string& arguments) const {
    return output_of("tmux -S " + shell_quoted(socket_.string()) + " " + arguments +
                     " 2>/dev/null");
  }
  std::string screen() const { return run("capture-pane -p"); }
  // The lines that have scrolled off the top into tmux's history, nothing of the screen.
  std::string history() const { return run("capture-pane -p -S - -E -1"); }
  void keys(std::string_view keys) const { run("send-keys -l " + shell_quoted(keys)); }
  void resize(int columns, int rows) const {
    run("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  bool shows(std::string_view text) const {
    return eventually([&] { return screen().find(text) != std::string::npos; });
  }

 private:
  std::filesystem::path socket_;
};

std::string program_command(std::string_view term) {
  return "TERM=" + std::string(term) + " SDL_AUDIODRIVER=dummy LANG=C.UTF-8 " +
         shell_quoted(program_path()) + "; sleep 60";
}

// Plays from the title to the menu, then resizes the terminal three times.
void play_to_menu_and_resize(const Tmux& tmux) {
  ASSERT_TRUE(tmux.shows(kTitleQuestion)) << tmux.screen();
  tmux.keys("y");
  ASSERT_TRUE(tmux.shows(kPressAKey)) << tmux.screen();
  tmux.keys("x");
  ASSERT_TRUE(tmux.shows(kMenuWelcome)) << tmux.screen();
  const struct { int columns, rows; } sizes[] = {{100, 30}, {90, 28}, {120, 40}};
  for (const auto& size : sizes) {
    tmux.resize(size.columns, size.rows);
    // The repaint is complete once the size is followed and the menu is whole again.
    ASSERT_TRUE(eventually([&] {
      const std::string shown = tmux.screen();
      return shown.find(kMenuWelcome) != std::string::npos &&
             shown.find("(P/S/R)") != std::string::npos &&
             tmux.run("display -p '#{window_width}x#{window_height}'") ==
                 std::to_string(size.columns) + "x" + std::to_string(size.rows) + "\n";
    })) << tmux.screen();
  }
}

TEST(Multiplexer, ResizesUnderTmuxPushNothingOfThePictureIntoItsHistory) {
  if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed";
  const Tmux tmux(program_command("tmux-256color"), 80, 25);
  play_to_menu_and_resize(tmux);
  const std::string history = tmux.history();
  EXPECT_EQ(history.find(kMenuWelcome), std::string::npos) << history;
  EXPECT_EQ(history.find("(P/S/R)"), std::string::npos) << history;
  tmux.keys("q");
  EXPECT_TRUE(tmux.shows(kFarewell)) << tmux.screen();
}

TEST(Multiplexer, ResizesUnderGnuScreenPushNothingOfThePictureIntoItsHistory) {
  if (!installed("tmux") || !installed("screen")) GTEST_SKIP() << "tmux or screen missing";
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  const std::string name = "psr-e2e-screen-" + std::to_string(getpid());
  const std::filesystem::path rc = directory / (name + ".rc");
  const std::filesystem::path copy = directory / (name + ".txt");
  output_of("printf 'defscrollback 1000\\nstartup_message off\\n' > " + shell_quoted(rc.string()));
  {
    // GNU screen sets TERM=screen for what runs in it.
    const Tmux tmux("screen -c " + shell_quoted(rc.string()) + " -S " + name + " sh -c " +
                        shell_quoted("SDL_AUDIODRIVER=dummy LANG=C.UTF-8 " +
                                     shell_quoted(program_path()) + "; sleep 60"),
                    80, 26);
    play_to_menu_and_resize(tmux);
    // Its history and its screen, which shows the menu once.
    output_of("screen -S " + name + " -X hardcopy -h " + shell_quoted(copy.string()));
    std::string both;
    ASSERT_TRUE(eventually([&] {
      both = output_of("cat " + shell_quoted(copy.string()) + " 2>/dev/null");
      return !both.empty();
    }));
    std::size_t copies = 0;
    for (std::size_t at = both.find(kMenuWelcome); at != std::string::npos;
         at = both.find(kMenuWelcome, at + 1)) {
      ++copies;
    }
    EXPECT_EQ(copies, 1u) << both;
    output_of("screen -S " + name + " -X quit");
  }
  std::filesystem::remove(rc);
  std::filesystem::remove(copy);
}

// Under GNU screen the game's request for Esc-prefixed Alt reaches screen, not the terminal
// outside, which would send Alt with a key as an accented character; it is asked of that
// terminal through screen, saved first and restored at the end, so that the terminal gets
// back what it had.
TEST(Multiplexer, UnderGnuScreenAltIsAskedOfTheTerminalOutsideAndGivenBack) {
  if (!installed("screen")) GTEST_SKIP() << "screen is not installed";
  const std::filesystem::path rc = std::filesystem::temp_directory_path() /
                                   ("psr-e2e-screen-alt-" + std::to_string(getpid()) + ".rc");
  output_of("printf 'startup_message off\\n' > " + shell_quoted(rc.string()));
  SessionOptions options;
  options.program = output_of("command -v screen");
  options.program.erase(options.program.find_last_not_of('\n') + 1);
  options.arguments = {"-c", rc.string(), program_path()};
  PtySession session(options);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  constexpr std::string_view kSavedAndSet = "\x1b[?1036s\x1b[?1036h";
  constexpr std::string_view kRestored = "\x1b[?1036r";
  const std::size_t set_at = session.output().find(kSavedAndSet);
  EXPECT_NE(set_at, std::string::npos);
  session.send("n");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_NE(session.output().find(kRestored, set_at), std::string::npos);
  std::filesystem::remove(rc);
}

}  // namespace
}  // namespace psr::e2e
