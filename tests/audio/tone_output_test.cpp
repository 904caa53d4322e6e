// The tone output through SDL's disk driver, which writes what the device plays, in real
// time, to a file of raw floats: what the speaker was told is heard at its instants, whole,
// and nothing the device does reaches the program's time.
#include "machine/audio/tone_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ranges>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_analysis.hpp"
#include "machine/audio/audio_units.hpp"
#include "machine/audio/square_wave_synth.hpp"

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
}

// From the note's first sample to the last one its fade-out still reaches.
double heard_length(std::uint16_t divisor, std::uint32_t ticks) {
  return static_cast<double>(ticks) * kSamplesPerTick +
         static_cast<double>(SquareWaveSynth::ramp_samples(divisor)) - 2.0;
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

}  // namespace
}  // namespace psr
