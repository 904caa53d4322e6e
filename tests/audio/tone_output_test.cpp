// The tone output through SDL's disk driver, which writes what the device plays, in real
// time, to a file of raw floats: what the speaker was told is heard at its instants, whole,
// and nothing the device does reaches the program's time.
#include "machine/audio/tone_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ranges>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_analysis.hpp"
#include "machine/audio/audio_units.hpp"
#include "machine/audio/square_wave_synth.hpp"
#include "machine/sdl/sdl_library.hpp"

namespace psr {
namespace {

using namespace std::chrono_literals;

bool wait_for(const auto& condition, std::chrono::milliseconds limit = 10s) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

constexpr double kSamplesPerTick = static_cast<double>(kUnitsPerToneTick) / kUnitsPerSample;

// A note as heard: where it starts and ends in the stream, in samples.
struct Heard {
  std::size_t first = 0;
  std::size_t last = 0;
};

// The stretches of sound, split where at least `gap` samples are exactly zero.
std::vector<Heard> heard(const std::vector<float>& samples, std::size_t gap = 200) {
  std::vector<Heard> notes;
  std::size_t zeros = gap;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0.0f) {
      ++zeros;
      continue;
    }
    if (zeros >= gap) notes.push_back({i, i});
    notes.back().last = i;
    zeros = 0;
  }
  return notes;
}

// Told a note of `ticks` at `at`: tone, then silence, then the output off.
void tell_note(ToneOutput& output, Cycles at, std::uint16_t divisor, std::uint32_t ticks) {
  output.change(at, divisor);
  output.change(at + ticks * kCyclesPerToneTick, kSilentDivisor);
  output.change(at + (ticks + 40) * kCyclesPerToneTick, kSpeakerOff);
  output.tell();
}

// From the note's first sample to the last one its fade-out still reaches.
double heard_length(std::uint16_t divisor, std::uint32_t ticks) {
  return static_cast<double>(ticks) * kSamplesPerTick +
         static_cast<double>(SquareWaveSynth::ramp_samples(divisor)) - 2.0;
}

// SDL's disk driver writes what the output plays, in real time, to a file of raw floats.
// The threads of this process as /proc tells them.
struct Task {
  std::string name;
  std::uint64_t blocked_signals = 0;  // bit n - 1: signal n
  bool opening = false;               // asleep in openat()
};

std::vector<Task> tasks() {
  std::vector<Task> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    Task task;
    std::ifstream comm(entry.path() / "comm");
    std::ifstream status(entry.path() / "status");
    if (!std::getline(comm, task.name)) continue;  // ended meanwhile
    long call = -1;
    if (std::ifstream(entry.path() / "syscall") >> call) task.opening = call == SYS_openat;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigBlk:")) {
        task.blocked_signals = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
      }
    }
    found.push_back(task);
  }
  return found;
}

bool no_output_thread() {
  return std::ranges::none_of(tasks(),
                              [](const Task& task) { return task.name.starts_with("psr-"); });
}

class DiskOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("psr_audio_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
    std::filesystem::remove(path_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    // Loaded before the output first asks for it, as the window would have: these tests
    // time the device's opening, which a slow load of SDL's fifty libraries would delay.
    ASSERT_NE(SdlLibrary::load(), nullptr);
  }
  void TearDown() override {
    // A stopped output's thread closes its device after the stop, and SDL's table of
    // devices, which the next test's output uses, is safe from one thread at a time only.
    EXPECT_TRUE(wait_for(no_output_thread)) << "the output's thread has ended";
    std::filesystem::remove(path_);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  std::vector<float> played() const {
    std::ifstream file(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float),
                reinterpret_cast<char*>(samples.data()));
    return samples;
  }

  std::filesystem::path path_;
  posix::MonotonicClock clock_;
};

// Notes told ahead are drawn at their instants: each for exactly its ticks, and the
// spans between them exact to the sample (the disk driver runs a little slower than the
// clock, which moves the whole stream later but stretches nothing within it).
TEST_F(DiskOutput, NotesToldAheadSoundForTheirTicksAtTheirPitchAndSpacing) {
  ToneOutput output(clock_, 300ms);
  output.start();
  ASSERT_TRUE(wait_for([&] { return output.device_playing(); }));
  const struct {
    std::uint16_t divisor;
    std::uint32_t offset_ticks;
    std::uint32_t ticks;
  } notes[] = {{2259, 0, 127}, {18078, 300, 200}, {564, 700, 60}};
  const Cycles origin = clock_.now() + kCyclesPerSecond / 5;
  for (const auto& note : notes) {
    output.change(origin + note.offset_ticks * kCyclesPerToneTick, note.divisor);
    output.change(origin + (note.offset_ticks + note.ticks) * kCyclesPerToneTick, kSilentDivisor);
  }
  output.change(origin + 800 * kCyclesPerToneTick, kSpeakerOff);
  output.tell();
  ASSERT_TRUE(wait_for([&] { return !output.device_playing(); }));
  output.stop();

  const std::vector<float> samples = played();
  const std::vector<Heard> got = heard(samples);
  ASSERT_EQ(got.size(), std::size(notes));
  for (std::size_t n = 0; n < got.size(); ++n) {
    SCOPED_TRACE(testing::Message() << "note " << n + 1);
    EXPECT_NEAR(static_cast<double>(got[n].last - got[n].first),
                heard_length(notes[n].divisor, notes[n].ticks), 1.0);
    EXPECT_NEAR(static_cast<double>(got[n].first - got[0].first),
                notes[n].offset_ticks * kSamplesPerTick, 1.0);
    const std::span steady = std::span(samples).subspan(got[n].first + 400, 2000);
    EXPECT_NEAR(audio_analysis::cents_between(audio_analysis::measured_hz(steady),
                                              audio_analysis::tone_hz(notes[n].divisor)),
                0.0, 1.0);
  }
}

// The output's own thread, and SDL's.
std::size_t audio_threads() {
  const std::vector<Task> all = tasks();
  return static_cast<std::size_t>(std::ranges::count_if(all, [](const Task& task) {
    return task.name.starts_with("psr-") || task.name.starts_with("SDL");
  }));
}

// A FIFO in place of the disk driver's file: the driver's open waits until the test opens
// the other end, as the open of a slow audio server does.
class LateReader {
 public:
  explicit LateReader(const std::filesystem::path& path) : path_(path) {
    mkfifo(path_.c_str(), 0600);
  }
  ~LateReader() {
    if (thread_.joinable()) thread_.join();
  }
  // Opens the FIFO and reads everything until the writer closes it or `for_at_most` ends.
  void open_and_read(std::chrono::milliseconds for_at_most) {
    thread_ = std::thread([this, for_at_most] {
      const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
      const auto give_up = std::chrono::steady_clock::now() + for_at_most;
      std::array<char, 4096> chunk{};
      while (std::chrono::steady_clock::now() < give_up) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n > 0) {
          bytes_.insert(bytes_.end(), chunk.data(), chunk.data() + n);
        } else {
          std::this_thread::sleep_for(1ms);
        }
      }
      ::close(fd);
    });
  }
  std::vector<float> samples() {
    if (thread_.joinable()) thread_.join();
    std::vector<float> floats(bytes_.size() / sizeof(float));
    std::copy_n(bytes_.data(), floats.size() * sizeof(float),
                reinterpret_cast<char*>(floats.data()));
    return floats;
  }

 private:
  std::filesystem::path path_;
  std::vector<char> bytes_;
  std::thread thread_;
};

// A run told while the device is still opening, as the first tune of a process on a slow
// audio server is, is heard whole once the device is there: its first note from its start.
TEST_F(DiskOutput, ARunToldWhileTheDeviceOpensIsHeardWholeOnceItOpens) {
  LateReader reader(path_);
  ToneOutput output(clock_, 300ms);
  output.start();
  tell_note(output, clock_.now() + kCyclesPerToneTick, 1129, 200);
  std::this_thread::sleep_for(400ms);  // the note has ended before the device opens
  reader.open_and_read(2s);
  ASSERT_TRUE(wait_for([&] { return output.device_playing(); }));
  ASSERT_TRUE(wait_for([&] { return !output.device_playing(); }));
  output.stop();

  const std::vector<Heard> got = heard(reader.samples());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(static_cast<double>(got[0].last - got[0].first), heard_length(1129, 200), 1.0);
}

// An audio server that never answers costs the sound alone: telling the speaker never
// waits for it, and the end lets go of it without waiting either. Once the open goes
// through at last, the thread it held ends by itself.
TEST_F(DiskOutput, ADeviceThatNeverOpensHoldsNothingUp) {
  LateReader reader(path_);
  {
    ToneOutput output(clock_, 300ms);
    output.start();
    for (Cycles note = 0; note < 50; ++note) {
      tell_note(output, clock_.now() + (note * 300 + 1) * kCyclesPerToneTick, 1129, 200);
    }
    ASSERT_TRUE(wait_for([] {
      return std::ranges::any_of(tasks(), [](const Task& task) { return task.opening; });
    })) << "the open has begun, and hangs";
    EXPECT_FALSE(output.device_playing());
    output.stop();
  }
  EXPECT_EQ(audio_threads(), 1u) << "the thread still waits in the open";
  reader.open_and_read(200ms);
  EXPECT_TRUE(wait_for([] { return audio_threads() == 0; }));
}

// Once the speaker has been idle for the linger, the device is closed, down to SDL's last
// thread; the next run opens it again and is heard. The threads block every signal but
// the faults, so that the program's own thread gets the signals it acts on and a fault in
// an audio thread still gives the terminal back.
TEST_F(DiskOutput, TheDeviceClosesAfterItsLingerAndOpensForTheNextRun) {
  ToneOutput output(clock_, 200ms);
  output.start();
  ASSERT_TRUE(wait_for([&] { return output.device_playing(); }));
  // SDL's audio thread, once it has set itself up (it begins with every signal blocked).
  ASSERT_TRUE(wait_for([] {
    return std::ranges::any_of(tasks(),
                               [](const Task& task) { return task.name.starts_with("SDL"); });
  }));
  for (const Task& task : tasks()) {
    if (!task.name.starts_with("psr-") && !task.name.starts_with("SDL")) continue;
    SCOPED_TRACE(task.name);
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) {
      EXPECT_NE(task.blocked_signals & (1ULL << (signal_number - 1)), 0u) << signal_number;
    }
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      EXPECT_EQ(task.blocked_signals & (1ULL << (signal_number - 1)), 0u) << signal_number;
    }
  }
  ASSERT_TRUE(wait_for([&] { return !output.device_playing(); }));
  EXPECT_TRUE(wait_for([] { return audio_threads() == 1; })) << "only the output's own";

  tell_note(output, clock_.now() + kCyclesPerToneTick, 2259, 100);
  ASSERT_TRUE(wait_for([&] { return output.device_playing(); }));
  ASSERT_TRUE(wait_for([&] { return !output.device_playing(); }));
  output.stop();
  const std::vector<Heard> got = heard(played());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(static_cast<double>(got[0].last - got[0].first), heard_length(2259, 100), 1.0);
}

// A FIFO in place of the disk driver's file, read until the test pauses the reading: the
// driver's writes then block, and the device stops calling back, as a hung audio server's
// does.
class StallingReader {
 public:
  explicit StallingReader(const std::filesystem::path& path) : path_(path) {
    mkfifo(path_.c_str(), 0600);
    thread_ = std::thread([this] {
      const int fd = ::open(path_.c_str(), O_RDONLY);
      std::array<char, 4096> chunk{};
      while (!done_.load()) {
        if (paused_.load() || ::read(fd, chunk.data(), chunk.size()) <= 0) {
          std::this_thread::sleep_for(1ms);
        }
      }
      ::close(fd);
    });
  }
  ~StallingReader() {
    done_.store(true);
    thread_.join();
  }
  void pause() { paused_.store(true); }
  void resume() { paused_.store(false); }

 private:
  std::filesystem::path path_;
  std::atomic<bool> paused_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

std::set<std::string> sdl_audio_threads() {
  std::set<std::string> names;
  for (const Task& task : tasks()) {
    if (task.name.starts_with("SDLAudio")) names.insert(task.name);
  }
  return names;
}

// Starts the output and returns SDL's audio threads once its device plays.
std::set<std::string> start_playing(ToneOutput& output) {
  output.start();
  EXPECT_TRUE(wait_for([&] { return output.device_playing() && !sdl_audio_threads().empty(); }));
  return sdl_audio_threads();
}

// The pipe fills and the device's writes block, well past the stall bound however slow the
// machine.
void stall_past_the_bound(StallingReader& reader) {
  reader.pause();
  std::this_thread::sleep_for(3500ms);
}

// A device that has not called back for two seconds is given up when the next run comes,
// and the run gets a device of its own; one that merely paused for less is kept. The one
// given up is closed, down to its SDL thread, once that thread gets through its write,
// without another run to look at it.
TEST_F(DiskOutput, ARunAfterTheDeviceStalledGetsANewDeviceAndTheOldOneClosesOnceItMoves) {
  // A device closing after the test may still write to the FIFO once its reader has gone.
  std::signal(SIGPIPE, SIG_IGN);
  StallingReader reader(path_);
  ToneOutput output(clock_, 5s);
  const std::set<std::string> first = start_playing(output);

  tell_note(output, clock_.now() + kCyclesPerToneTick, 1129, 50);
  reader.pause();
  std::this_thread::sleep_for(1s);  // the pipe fills, the device blocks: a short stall
  reader.resume();
  std::this_thread::sleep_for(300ms);
  tell_note(output, clock_.now() + kCyclesPerToneTick, 1129, 50);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sdl_audio_threads(), first) << "kept through a short stall";

  stall_past_the_bound(reader);
  tell_note(output, clock_.now() + kCyclesPerToneTick, 1129, 50);
  EXPECT_TRUE(wait_for([&] { return sdl_audio_threads().size() > first.size(); }))
      << "a new device for the run after a long stall";

  reader.resume();
  EXPECT_TRUE(wait_for([&] {
    const std::set<std::string> now = sdl_audio_threads();
    return std::ranges::none_of(first, [&](const std::string& name) { return now.contains(name); });
  })) << "the device given up is closed once its thread writes again";
  EXPECT_TRUE(output.device_playing()) << "the run's own device plays on";
  output.stop();
}

// While a stall goes on, the device opened for the next run stalls too and is given up in
// turn; the runs after that wait for the back-off instead of taking a device each, and once
// the stall ends the next run has a device at once.
TEST_F(DiskOutput, AStallThatGoesOnTakesADeviceMoreNotOneForEveryRun) {
  std::signal(SIGPIPE, SIG_IGN);
  StallingReader reader(path_);
  ToneOutput output(clock_, 5s);
  start_playing(output);
  stall_past_the_bound(reader);
  tell_note(output, clock_.now() + kCyclesPerToneTick, 1129, 50);
  ASSERT_TRUE(wait_for([&] { return sdl_audio_threads().size() == 2; }))
      << "the first stall's run has a device of its own";
  std::this_thread::sleep_for(2500ms);  // the second device stalls in the same pipe
  tell_note(output, clock_.now() + kCyclesPerToneTick, 1129, 50);
  ASSERT_TRUE(wait_for([&] { return !output.device_playing(); })) << "the second given up";
  // The back-off after the second is 2 s: a device opened for these runs would play at once.
  for (int run = 0; run < 3; ++run) {
    tell_note(output, clock_.now() + kCyclesPerToneTick, 1129, 50);
    EXPECT_FALSE(wait_for([&] { return output.device_playing(); }, 200ms)) << run;
  }
  EXPECT_EQ(sdl_audio_threads().size(), 2u);

  reader.resume();
  tell_note(output, clock_.now() + kCyclesPerToneTick, 1129, 50);
  // Sooner than the back-off would have let it, which ends 1.4 s from here at the earliest.
  EXPECT_TRUE(wait_for([&] { return output.device_playing(); }, 1s))
      << "the stall over, a device for the next run at once";
  output.stop();
}

// The output's end does not wait for a device given up whose thread is still stuck in its
// write: the output's thread ends, and SDL's is left to the device, silent from then on.
TEST_F(DiskOutput, TheEndLeavesADeviceGivenUpThatIsStillStuck) {
  std::signal(SIGPIPE, SIG_IGN);
  StallingReader reader(path_);
  ToneOutput output(clock_, 5s);
  const std::set<std::string> first = start_playing(output);
  stall_past_the_bound(reader);
  // The next device writes to a file of its own, so that only the first is stuck.
  const std::filesystem::path next_path = path_.string() + ".next";
  setenv("SDL_DISKAUDIOFILE", next_path.c_str(), 1);
  tell_note(output, clock_.now() + kCyclesPerToneTick, 1129, 50);
  EXPECT_TRUE(wait_for([&] { return sdl_audio_threads().size() > first.size(); }));
  output.stop();
  EXPECT_TRUE(wait_for(no_output_thread)) << "the output's thread has ended";
  EXPECT_TRUE(std::ranges::includes(sdl_audio_threads(), first)) << "the stuck device as it was";
  reader.resume();
  std::filesystem::remove(next_path);
}

}  // namespace
}  // namespace psr
