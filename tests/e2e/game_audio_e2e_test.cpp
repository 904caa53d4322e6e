// The built game's sound, recorded through SDL's disk audio driver and read back: the
// opening tune's notes, pitches and lengths as a listener would hear them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "heard_notes.hpp"
#include "pty_session.hpp"
#include "unloadable_sdl.hpp"

namespace psr::e2e {
namespace {

using namespace std::chrono_literals;

std::vector<float> read_samples(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::copy_n(bytes.data(), samples.size() * sizeof(float),
              reinterpret_cast<char*>(samples.data()));
  return samples;
}

TEST(GameSound, TheOpeningTuneAsHeard) {
  // Named after this process: other test runs may be recording at the same time.
  const std::string path =
      testing::TempDir() + "psr_opening_tune_" + std::to_string(getpid()) + ".raw";
  std::remove(path.c_str());
  SessionOptions options;
  options.environment = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", path}};
  PtySession session(options);
  ASSERT_TRUE(session.wait_for_text(5, 8, "Would You Like"));
  session.send("y");
  ASSERT_TRUE(session.wait_for_text(11, 1, "       ... Press a Key to Play", 15s));
  // The disk driver writes more slowly than real time (by 3 %, more on a busy machine), so
  // its stream trails the game's clock further and further: the tune is in the file some
  // time after the game has played it. Each note keeps its length in samples.
  // A note is heard once the silence after it is in the file.
  ASSERT_TRUE(session.wait_until(
      [&] { return hear(read_samples(path)).size() >= std::size(kOpeningTuneNotes); }, 15s));
  session.send(" ");
  ASSERT_TRUE(session.wait_for_text(2, 19, "Welcome"));
  session.send("q");
  ASSERT_TRUE(session.wait_exit());

  const std::vector<HeardNote> notes = hear(read_samples(path));
  const auto& want = kOpeningTuneNotes;
  ASSERT_EQ(notes.size(), std::size(want));
  for (std::size_t n = 0; n < notes.size(); ++n) {
    SCOPED_TRACE(testing::Message() << "note " << n + 1);
    EXPECT_NEAR(notes[n].frequency_hz, 1'193'180 / want[n].divisor,
                1'193'180 / want[n].divisor * 6e-4);
    // The 1 ms windows and the edges' soft ramps blur a length by a tick or two.
    EXPECT_NEAR(notes[n].sound_ticks, want[n].sound_ticks, 2.5);
    if (want[n].period_ticks > 0) {
      EXPECT_NEAR(notes[n].period_ticks, want[n].period_ticks, 1.0);
    }
  }
  std::remove(path.c_str());
}

// From the title through the opening tune to the menu, each screen in its turn: what a
// machine that must not wait on its sound device plays through.
void play_opening_tune(PtySession& session) {
  ASSERT_TRUE(session.wait_for_text(5, 8, "Would You Like"));
  session.send("y");
  ASSERT_TRUE(session.wait_for_text(11, 1, "       ... Press a Key to Play", 15s));
  session.send(" ");
  ASSERT_TRUE(session.wait_for_text(2, 19, "Welcome"));
}

void quit_from_menu(PtySession& session) {
  session.send("q");
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
}

// Whether a thread of the program is blocked opening a file, as the kernel reports it.
bool blocked_in_an_open(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code unreadable;
  for (const auto& task : std::filesystem::directory_iterator(tasks, unreadable)) {
    std::ifstream file(task.path() / "syscall");
    long number = -1;
    if (file >> number && number == SYS_openat) return true;
  }
  return false;
}

// An audio server that never answers (a FIFO nobody opens stands for it: the device's open
// hangs, and nothing here ever opens it) costs the sound and nothing else: the tune, the
// menu and the end all come while the open still hangs. How long the tune takes with and
// without such a server is measured in bench/ (audio_figures, section "tune").
TEST(GameSound, AHungAudioServerHoldsNothingUp) {
  const std::string fifo = testing::TempDir() + "psr_hung_" + std::to_string(getpid());
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  SessionOptions hung;
  hung.environment = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", fifo}};
  PtySession session(hung);
  play_opening_tune(session);
  EXPECT_TRUE(blocked_in_an_open(session.pid())) << "the device's open is over";
  quit_from_menu(session);
  std::remove(fifo.c_str());
}

// A machine without SDL2 plays the game in a terminal all the same, silently through SDL's
// way.
TEST(GameSound, WithoutSdlTheSoundIsLostAndNothingElse) {
  const UnloadableSdl no_sdl;
  const std::string path =
      testing::TempDir() + "psr_no_sdl_tune_" + std::to_string(getpid()) + ".raw";
  std::remove(path.c_str());
  SessionOptions without_sdl;
  without_sdl.environment = {{"SDL_AUDIODRIVER", "disk"},
                             {"SDL_DISKAUDIOFILE", path},
                             {"LD_LIBRARY_PATH", no_sdl.library_path()}};
  PtySession session(without_sdl);
  play_opening_tune(session);
  quit_from_menu(session);
  struct stat written {};
  EXPECT_NE(stat(path.c_str(), &written), 0) << "SDL's disk driver wrote " << path;
}

}  // namespace
}  // namespace psr::e2e
