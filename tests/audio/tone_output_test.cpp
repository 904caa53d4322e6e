#include "machine/audio/tone_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <ranges>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_analysis.hpp"
#include "machine/audio/square_wave_synth.hpp"
#include "machine/audio/tick_schedule.hpp"
#include "one_note.hpp"

namespace psr {
namespace {

using namespace std::chrono_literals;

struct Wakes {
  static void count(void* self) noexcept {
    static_cast<Wakes*>(self)->calls.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<int> calls{0};
};

// Waits (loosely: a loaded machine may be slow) for the output to switch itself off.
bool wait_until_off(const ToneOutput& output, std::chrono::milliseconds limit = 10s) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (output.on()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// SDL's disk driver writes what the output plays, in real time, to a file of raw floats.
class DiskOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("psr_audio_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
    std::filesystem::remove(path_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::remove(path_);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  // The device is open once its driver has begun to write; a short silent run then gives
  // the opener time to have handed it over.
  void wait_for_device(ToneOutput& output) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    std::error_code error;
    while (std::filesystem::file_size(path_, error) == 0 || error) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the disk driver never wrote";
      std::this_thread::sleep_for(2ms);
    }
    OneNote rest(36, 60);
    output.start(rest);
    ASSERT_TRUE(wait_until_off(output));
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
};

struct Sounded {
  std::size_t first = 0;  // first sample that is not zero
  std::size_t last = 0;   // last sample that is not zero
};

Sounded sounded(const std::vector<float>& samples) {
  const auto nonzero = [](float v) { return v != 0.0f; };
  const auto first = std::find_if(samples.begin(), samples.end(), nonzero);
  const auto last = std::find_if(samples.rbegin(), samples.rend(), nonzero);
  if (first == samples.end()) return {};
  return {static_cast<std::size_t>(first - samples.begin()),
          static_cast<std::size_t>(samples.rend() - last) - 1};
}

// A device's buffers, and where in its first one the note of OneNote begins to sound: one
// tone tick after the buffer's start, through the synth's band-limited edge.
constexpr std::size_t kBufferFrames = 480;

std::size_t onset_after_first_tick(std::uint16_t divisor) {
  SquareWaveSynth synth;
  std::vector<float> out(kBufferFrames);
  const SquareWaveSynth::Change change{kUnitsPerToneTick, divisor};
  synth.render(out, std::span(&change, 1));
  return sounded(out).first;
}

// The note was heard whole: from one tick after the start of one of the device's buffers,
// at its pitch, for exactly its ticks and the fade-out. A run that began elsewhere and was
// handed to the device would start mid-buffer, at a rising edge, and short.
void expect_heard_whole(const std::vector<float>& samples, std::uint16_t divisor,
                        std::size_t ticks) {
  const Sounded tone = sounded(samples);
  ASSERT_GT(tone.last, tone.first + 800);
  const auto from_buffer =
      (tone.first + kBufferFrames - onset_after_first_tick(divisor)) % kBufferFrames;
  EXPECT_TRUE(from_buffer <= 1 || from_buffer >= kBufferFrames - 1)
      << "sounds from sample " << tone.first << ", " << from_buffer << " past its onset";
  // From the first sample after tick 1 (plus the synth's delay) to the last one the
  // fade-out that begins at the last tick still reaches.
  const double expected = static_cast<double>(ticks * kUnitsPerToneTick) / kUnitsPerSample +
                          static_cast<double>(SquareWaveSynth::kRampSamples) - 2.0;
  EXPECT_NEAR(static_cast<double>(tone.last - tone.first), expected, 1.0);
  const std::span steady =
      std::span(samples).subspan(tone.first + 200, tone.last - tone.first - 400);
  EXPECT_NEAR(audio_analysis::cents_between(audio_analysis::measured_hz(steady),
                                            audio_analysis::tone_hz(divisor)),
              0.0, 1.0);
}

// Plays `note` to its end, then closes the output once the fade-out has reached the file.
void play_to_the_end_and_close(ToneOutput& output, OneNote& note) {
  output.start(note);
  ASSERT_TRUE(wait_until_off(output));
  std::this_thread::sleep_for(100ms);
  output.close();
}

// The threads of this process as /proc tells them.
struct Task {
  std::string name;
  std::uint64_t voluntary_switches = 0;
  std::uint64_t blocked_signals = 0;  // bit n - 1: signal n
};

std::map<std::string, Task> tasks() {
  std::map<std::string, Task> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    Task task;
    std::ifstream comm(entry.path() / "comm");
    std::ifstream status(entry.path() / "status");
    if (!std::getline(comm, task.name)) continue;  // ended meanwhile
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:")) {
        task.voluntary_switches = std::stoull(line.substr(line.find(':') + 1));
      } else if (line.starts_with("SigBlk:")) {
        task.blocked_signals = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
      }
    }
    found[entry.path().filename()] = task;
  }
  return found;
}

// The output's own threads, and SDL's.
bool audio_thread(const Task& task) {
  return task.name.starts_with("psr-") || task.name.starts_with("SDL");
}
// The audio threads' wake-ups so far, summed.
std::uint64_t audio_thread_switches() {
  std::uint64_t switches = 0;
  for (const auto& [tid, task] : tasks()) {
    if (audio_thread(task)) switches += task.voluntary_switches;
  }
  return switches;
}
std::size_t sdl_threads() {
  const auto all = tasks();
  return static_cast<std::size_t>(std::ranges::count_if(
      all, [](const auto& task) { return task.second.name.starts_with("SDL"); }));
}

bool wait_for(const auto& condition, std::chrono::milliseconds limit = 10s) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// One note played through the real output path: it sounds at its pitch for exactly its
// ticks (plus the fade-out), the first tick one tick after start, and the rest of the
// stream is true silence. The program is woken after ticks.
TEST_F(DiskOutput, PlaysANoteAtItsPitchForItsTicks) {
  constexpr std::uint16_t kDivisor = 1129;
  constexpr std::size_t kTicks = 100;
  Wakes wakes;
  ToneOutput output(&Wakes::count, &wakes);
  output.open();
  wait_for_device(output);
  const int wakes_before = wakes.calls.load();

  OneNote note(kDivisor, kTicks);
  play_to_the_end_and_close(output, note);

  EXPECT_EQ(note.ticks(), kTicks + 1);
  EXPECT_GT(wakes.calls.load(), wakes_before);
  expect_heard_whole(played(), kDivisor, kTicks);
}

// stop() mid-note: no tick runs once it has returned, and the note fades out rather than
// being cut off.
TEST_F(DiskOutput, StopEndsTheNoteWithAFadeAndNoTickFollows) {
  ToneOutput output(nullptr, nullptr);
  output.open();
  wait_for_device(output);
  OneNote note(564, 100'000);
  output.start(note);
  std::this_thread::sleep_for(200ms);
  output.stop();
  EXPECT_FALSE(output.on());
  const std::size_t ticks = note.ticks();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(note.ticks(), ticks);
  EXPECT_GT(ticks, 0u);
  output.close();

  const std::vector<float> samples = played();
  const Sounded tone = sounded(samples);
  ASSERT_GT(tone.last, tone.first + 20);
  for (std::size_t i = tone.last - 10; i <= tone.last; ++i) {
    EXPECT_LT(std::abs(samples[i]), 0.02f) << "sample " << i - tone.last << " from the end";
  }
}

// A run that begins while the device is still opening waits for it, and is heard from its
// first tick.
TEST_F(DiskOutput, ARunStartedWhileTheDeviceOpensBeginsOnIt) {
  constexpr std::uint16_t kDivisor = 2259;
  constexpr std::size_t kTicks = 300;
  ToneOutput output(nullptr, nullptr);
  OneNote note(kDivisor, kTicks);
  output.open();
  play_to_the_end_and_close(output, note);

  EXPECT_EQ(note.ticks(), kTicks + 1);
  expect_heard_whole(played(), kDivisor, kTicks);
}

// Once the output has been off for its linger, the device is closed, down to SDL's last
// thread, and nothing of the output wakes any more. The next run opens it again and is
// heard whole.
TEST_F(DiskOutput, TheDeviceClosesAfterItsLingerAndOpensAgainForTheNextRun) {
  constexpr auto kLinger = 500ms;
  ToneOutput output(nullptr, nullptr, kLinger);
  output.open();
  wait_for_device(output);
  EXPECT_GT(sdl_threads(), 0u) << "closed within its linger";
  ASSERT_TRUE(wait_for([] { return sdl_threads() == 0; })) << "still open";
  // SDL's threads are gone a moment before the thread that closed the device has gone
  // back to sleep: let it settle first.
  ASSERT_TRUE(wait_for([] {
    const std::uint64_t settled = audio_thread_switches();
    std::this_thread::sleep_for(50ms);
    return audio_thread_switches() == settled;
  }));

  const auto before = tasks();
  std::this_thread::sleep_for(300ms);
  const auto after = tasks();
  std::size_t watched = 0;
  for (const auto& [tid, task] : before) {
    if (!audio_thread(task)) continue;
    ++watched;
    ASSERT_TRUE(after.contains(tid));
    EXPECT_EQ(after.at(tid).voluntary_switches, task.voluntary_switches)
        << task.name << " woke while nothing played";
  }
  EXPECT_GT(watched, 0u);

  std::filesystem::remove(path_);
  constexpr std::uint16_t kDivisor = 1129;
  constexpr std::size_t kTicks = 100;
  OneNote note(kDivisor, kTicks);
  play_to_the_end_and_close(output, note);
  EXPECT_EQ(note.ticks(), kTicks + 1);
  expect_heard_whole(played(), kDivisor, kTicks);
  EXPECT_EQ(sdl_threads(), 0u);
}

// The output's threads and SDL's, which they start, hold back every signal the program
// acts on, for its own thread to take, but not the faults: a fault in one of them must
// reach the handler that gives the terminal back.
TEST_F(DiskOutput, TheAudioThreadsLeaveOnlyTheFaultsUnblocked) {
  ToneOutput output(nullptr, nullptr);
  output.open();
  wait_for_device(output);
  const auto bit = [](int signal_number) { return std::uint64_t{1} << (signal_number - 1); };
  std::size_t checked = 0;
  bool sdl_seen = false;
  for (const auto& [tid, task] : tasks()) {
    if (!audio_thread(task)) continue;
    SCOPED_TRACE(task.name);
    ++checked;
    sdl_seen = sdl_seen || task.name.starts_with("SDL");
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
      EXPECT_EQ(task.blocked_signals & bit(signal_number), 0u) << strsignal(signal_number);
    }
    for (int signal_number :
         {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT, SIGPIPE}) {
      EXPECT_NE(task.blocked_signals & bit(signal_number), 0u) << strsignal(signal_number);
    }
  }
  EXPECT_GE(checked, 3u);
  EXPECT_TRUE(sdl_seen);
  output.close();
}

// An open that hangs (the disk driver's file is a FIFO nobody reads, so its open blocks)
// holds a run back no longer than the bound; the run then plays on the silent source,
// every tick at its time from there, and close() does not wait for SDL.
TEST_F(DiskOutput, AnOpenThatHangsSendsTheRunToTheSilentSource) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  constexpr std::int64_t kOpenBoundNs = 1'500'000'000;
  constexpr std::size_t kTicks = 300;
  ToneOutput output(nullptr, nullptr);
  OneNote note(1129, kTicks);
  output.open();
  const std::int64_t started_ns = monotonic_ns();
  output.start(note);
  EXPECT_TRUE(output.on());
  ASSERT_TRUE(wait_until_off(output));
  output.close();

  ASSERT_EQ(note.ticks(), kTicks + 1);
  for (std::size_t i = 0; i < note.times_ns().size(); ++i) {
    ASSERT_GE(note.times_ns()[i], started_ns + kOpenBoundNs + tone_tick_offset_ns(i + 1))
        << "tick " << i + 1;
  }
  EXPECT_TRUE(std::is_sorted(note.times_ns().begin(), note.times_ns().end()));

  // Let the abandoned open go through, and its thread close what it opened and end.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::array<char, 4096> drain{};
  EXPECT_TRUE(wait_for([&] {
    while (::read(fd, drain.data(), drain.size()) > 0) {
    }
    const auto all = tasks();
    return std::ranges::none_of(all, [](const auto& task) { return audio_thread(task.second); });
  }));
  ::close(fd);
}

// A FIFO in place of the disk driver's file: the test reads what the device plays, and by
// ceasing to read makes the device stop calling back (its write blocks), as a device
// that hangs would.
class StallingReader {
 public:
  explicit StallingReader(std::filesystem::path path) : path_(std::move(path)) {
    mkfifo(path_.c_str(), 0600);
    thread_ = std::thread([this] { read_all(); });
  }
  ~StallingReader() {
    done_.store(true);
    thread_.join();
    std::filesystem::remove(path_);
  }
  std::size_t bytes_read() const { return bytes_read_.load(); }
  void pause() { paused_.store(true); }
  void resume() { paused_.store(false); }
  std::vector<float> samples() {
    std::lock_guard lock(mutex_);
    std::vector<float> floats(bytes_.size() / sizeof(float));
    std::copy_n(bytes_.data(), floats.size() * sizeof(float),
                reinterpret_cast<char*>(floats.data()));
    return floats;
  }

 private:
  void read_all() {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    std::array<char, 4096> chunk{};
    while (!done_.load()) {
      if (paused_.load()) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      const ssize_t n = ::read(fd, chunk.data(), chunk.size());
      if (n > 0) {
        std::lock_guard lock(mutex_);
        bytes_.insert(bytes_.end(), chunk.data(), chunk.data() + n);
        bytes_read_.fetch_add(static_cast<std::size_t>(n));
      } else {
        std::this_thread::sleep_for(1ms);
      }
    }
    ::close(fd);
  }

  std::filesystem::path path_;
  std::atomic<bool> done_{false};
  std::atomic<bool> paused_{false};
  std::atomic<std::size_t> bytes_read_{0};
  std::mutex mutex_;
  std::vector<char> bytes_;
  std::thread thread_;
};

// A device that stops calling back in the middle of a note hands the run to the silent
// source, which plays it out to its last tick; once the device answers again, the next
// run is its own and is heard.
TEST_F(DiskOutput, AStalledDeviceHandsTheRunToTheSilentSourceAndGetsTheNextOne) {
  std::filesystem::remove(path_);
  StallingReader reader(path_);
  ToneOutput output(nullptr, nullptr);
  output.open();
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (reader.bytes_read() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the disk driver never wrote";
    std::this_thread::sleep_for(2ms);
  }
  OneNote rest(36, 60);
  output.start(rest);
  ASSERT_TRUE(wait_until_off(output));

  constexpr std::size_t kTicks = 1500;  // 2.6 s, past the pipe's fill and the stall's limit
  OneNote stalled(1129, kTicks);
  const std::size_t bytes_before = reader.bytes_read();
  output.start(stalled);
  std::this_thread::sleep_for(100ms);
  reader.pause();
  ASSERT_TRUE(wait_until_off(output));
  EXPECT_EQ(stalled.ticks(), kTicks + 1);
  EXPECT_TRUE(std::is_sorted(stalled.times_ns().begin(), stalled.times_ns().end()));
  // The device really did stop: it played well under half of the note.
  EXPECT_LT((reader.bytes_read() - bytes_before) / sizeof(float),
            kTicks * kUnitsPerToneTick / kUnitsPerSample / 2);

  reader.resume();
  std::this_thread::sleep_for(100ms);
  constexpr std::uint16_t kDivisor = 2259;
  OneNote heard(kDivisor, 100);
  play_to_the_end_and_close(output, heard);
  EXPECT_EQ(heard.ticks(), 101u);

  const std::vector<float> samples = reader.samples();
  const Sounded tone = sounded(samples);
  ASSERT_GT(tone.last, 3000u);
  const std::span last_note = std::span(samples).subspan(tone.last - 6000, 5000);
  EXPECT_NEAR(audio_analysis::cents_between(audio_analysis::measured_hz(last_note),
                                            audio_analysis::tone_hz(kDivisor)),
              0.0, 1.0);
}

// With no device (none asked for, or SDL's dummy driver, which has no clock), the silent
// source runs the ticks on the monotonic clock: every tick n comes no sooner than n tone
// ticks after start, in order, each exactly once; a second start while on changes
// nothing; stop() is final; a new start begins a new run one tick later.
TEST(SilentOutput, TicksKeepTheirTimeWithoutADevice) {
  for (const bool ask_for_device : {false, true}) {
    SCOPED_TRACE(ask_for_device ? "dummy driver" : "no device asked for");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Wakes wakes;
    ToneOutput output(&Wakes::count, &wakes);
    if (ask_for_device) output.open();

    constexpr std::size_t kTicks = 300;
    OneNote note(1129, kTicks);
    const std::int64_t started_ns = monotonic_ns();
    output.start(note);
    output.start(note);
    EXPECT_TRUE(output.on());
    ASSERT_TRUE(wait_until_off(output));
    ASSERT_EQ(note.ticks(), kTicks + 1);
    for (std::size_t i = 0; i < note.times_ns().size(); ++i) {
      ASSERT_GE(note.times_ns()[i], started_ns + tone_tick_offset_ns(i + 1)) << "tick " << i + 1;
    }
    EXPECT_TRUE(std::is_sorted(note.times_ns().begin(), note.times_ns().end()));
    EXPECT_GT(wakes.calls.load(), 0);

    OneNote long_note(1129, 100'000);
    const std::int64_t restarted_ns = monotonic_ns();
    output.start(long_note);
    std::this_thread::sleep_for(50ms);
    output.stop();
    const std::size_t ticks = long_note.ticks();
    EXPECT_FALSE(output.on());
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(long_note.ticks(), ticks);
    ASSERT_GT(ticks, 0u);
    EXPECT_GE(long_note.times_ns()[0], restarted_ns + tone_tick_offset_ns(1));
    output.close();
    unsetenv("SDL_AUDIODRIVER");
  }
}

}  // namespace
}  // namespace psr
