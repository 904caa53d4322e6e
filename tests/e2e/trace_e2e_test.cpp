// The opt-in trace of the host's failures, end to end: nothing is made anywhere unless
// PSR_TRACE names a file; named, the failures the game carries on through (or ends on)
// are lines in it, those of the audio output's thread too; a symbolic link is refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/unloadable_sdl.hpp"

namespace psr::e2e {
namespace {

namespace fs = std::filesystem;

// A directory of the test's own, taken away after it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = testing::TempDir() + "psr_trace_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string contents(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The terminal hangs up under a program that ignores the hang-up signal (as under nohup):
// its next read or write fails, which ends it.
void hang_up_at_title(SessionOptions options) {
  options.ignored_signals = {SIGHUP};
  PtySession session(options);
  ASSERT_TRUE(reach_title(session));
  session.hang_up();
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "killed by signal " + std::to_string(SIGHUP));
}

TEST(Trace, OffUnlessNamedAndThenEachFailureALine) {
  {
    SCOPED_TRACE("not named");
    const ScratchDirectory home;
    SessionOptions options;
    options.working_directory = home.path();
    options.environment = {{"HOME", home.path()}, {"TMPDIR", home.path()}};
    hang_up_at_title(options);
    EXPECT_TRUE(fs::is_empty(home.path())) << "something was written where the game ran";
  }
  {
    SCOPED_TRACE("named");
    const ScratchDirectory scratch;
    const std::string trace = scratch / "trace";
    SessionOptions options;
    options.environment = {{"PSR_TRACE", trace}};
    hang_up_at_title(options);
    EXPECT_TRUE(std::regex_search(
        contents(trace),
        std::regex(R"((^|\n)\d+\.\d{6} s: (reading|writing to) the terminal: [^\n]+\n$)")))
        << contents(trace);
    struct stat status {};
    ASSERT_EQ(stat(trace.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
  }
}

// The audio output's thread meets the failure; the line comes from the program's thread,
// the next time it waits.
TEST(Trace, TheAudioOutputsFailuresToo) {
  const ScratchDirectory scratch;
  const std::string trace = scratch / "trace";
  const UnloadableSdl no_sdl;
  SessionOptions options;
  options.environment = {{"PSR_TRACE", trace},
                         {"SDL_AUDIODRIVER", "disk"},
                         {"SDL_DISKAUDIOFILE", scratch / "sound.raw"},
                         {"LD_LIBRARY_PATH", no_sdl.library_path()}};
  PtySession session(options);
  ASSERT_TRUE(start_opening_tune(session));
  ASSERT_TRUE(session.wait_for_text(11, 8, kPressAKey, Timeout{15'000}));
  // Written while the game still runs, not only at its end.
  EXPECT_TRUE(std::regex_search(
      contents(trace), std::regex(R"((^|\n)\d+\.\d{6} s: opening SDL's audio device: [^\n]*)" +
                                  no_sdl.library_path())))
      << contents(trace);
  session.send(" ");
  ASSERT_TRUE(session.wait_for_text(2, 19, kMenuWelcome));
  session.send("q");
  ASSERT_TRUE(session.wait_exit());
}

TEST(Trace, ASymbolicLinkIsRefused) {
  const ScratchDirectory scratch;
  const std::string target = scratch / "target";
  const std::string link = scratch / "link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  SessionOptions options;
  options.environment = {{"PSR_TRACE", link}};
  PtySession session(options);
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 1");
  EXPECT_EQ(session.output(),
            "psr: cannot write the trace to " + link + ": it is a symbolic link\r\n");
  EXPECT_FALSE(fs::exists(target)) << "made through the link";
}

}  // namespace
}  // namespace psr::e2e
