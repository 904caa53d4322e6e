#include "machine/audio/square_wave_synth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/audio_analysis.hpp"

namespace psr {
namespace {

using audio_analysis::tone_hz;
using Change = SquareWaveSynth::Change;

constexpr std::size_t kBlockSamples = 480;  // as the audio callback renders
constexpr double kDelay = static_cast<double>(BandLimitedStep::kDelaySamples);

// Renders `total` samples in callback-sized blocks, handing each block the changes that
// fall in its samples, as the output does with its ticks.
std::vector<float> render(std::vector<Change> changes, std::size_t total) {
  SquareWaveSynth synth;
  std::vector<float> out(total);
  std::size_t next = 0;
  for (std::size_t start = 0; start < total; start += kBlockSamples) {
    const std::size_t length = std::min(kBlockSamples, total - start);
    std::size_t end = next;
    while (end < changes.size() && sample_at(changes[end].at_units) < start + length) ++end;
    synth.render(std::span(out).subspan(start, length),
                 std::span(changes).subspan(next, end - next));
    next = end;
  }
  return out;
}

AudioUnits at_cycle(std::uint64_t origin_sample, std::uint64_t cycles) {
  return units_of_sample(origin_sample) + cycles * kUnitsPerCycle;
}

double sample_of(AudioUnits units) {
  return static_cast<double>(units) / static_cast<double>(kUnitsPerSample);
}

double max_step(const std::vector<float>& wave, std::size_t from, std::size_t to) {
  double largest = 0.0;
  for (std::size_t i = from + 1; i < to; ++i) {
    largest = std::max(largest, static_cast<double>(std::abs(wave[i] - wave[i - 1])));
  }
  return largest;
}

// A steady tone long after its start: in tune to far better than a cent, no component
// that is not a harmonic within 80 dB of the fundamental, and at most -6 dBFS. The
// divisors span the notes from the lowest to the highest, odd ones among them.
TEST(SquareWaveSynth, SteadyToneIsInTuneFreeOfAliasesAndBelowHalfScale) {
  constexpr std::size_t kSettle = 8192;
  constexpr std::size_t kAnalysed = 1 << 17;
  for (int note : {150, 169, 282, 564, 1129, 4821, 18078}) {
    const auto divisor = static_cast<std::uint16_t>(note);
    SCOPED_TRACE(divisor);
    const std::vector<float> wave = render({{at_cycle(7, 1000), divisor}}, kSettle + kAnalysed);
    const std::span steady = std::span(wave).subspan(kSettle);

    EXPECT_NEAR(
        audio_analysis::cents_between(audio_analysis::measured_hz(steady), tone_hz(divisor)), 0.0,
        1.0);
    EXPECT_LT(audio_analysis::worst_non_harmonic_db(steady, tone_hz(divisor)), -80.0);
    const float peak = *std::max_element(
        wave.begin(), wave.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LE(20.0 * std::log10(std::abs(peak)), -6.0);
  }
}

struct EdgeCase {
  const char* name;
  std::vector<Change> changes;
  // Instants (in samples, undelayed) of the edges from the second one on: the first edge
  // of a tone rises from silence and has no zero crossing.
  std::vector<AudioUnits> edges;
};

std::vector<AudioUnits> edges_from(AudioUnits first, std::vector<std::uint64_t> half_cycles) {
  std::vector<AudioUnits> edges;
  AudioUnits at = first;
  for (std::uint64_t half : half_cycles) {
    at += half * kUnitsPerCycle;
    edges.push_back(at);
  }
  return edges;
}

// Every edge where the timer would put it, to a small fraction of one timer cycle
// (0.04 samples): the halves of an odd divisor, a tone starting between two samples (from
// the middle of its high half, so that it swings evenly about zero), and a new divisor
// that the timer loads only when the half-cycle in progress ends.
TEST(SquareWaveSynth, EdgesFallOnTheirTimerCycles) {
  const AudioUnits start = at_cycle(100, 0) + 12'345;  // between two samples
  const AudioUnits change = start + 3 * 9039 * kUnitsPerCycle + 2000 * kUnitsPerCycle;
  const std::vector<EdgeCase> cases = {
      {"even divisor, from the middle of its high half",
       {{start, 18078}},
       edges_from(start, {4519, 9039, 9039, 9039, 9039})},
      {"odd divisor: high half one cycle longer",
       {{start, 12761}},
       edges_from(start, {3190, 6380, 6381, 6380, 6381, 6380})},
      {"new divisor loaded at the end of the half-cycle",
       {{start, 18078}, {change, 9643}},
       edges_from(start, {4519, 9039, 9039, 9039, 4822, 4821, 4822, 4821})},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> wave = render(c.changes, 4000);
    std::vector<double> crossings = audio_analysis::zero_crossings(wave, true, true);
    const std::vector<double> falling = audio_analysis::zero_crossings(wave, false, true);
    crossings.insert(crossings.end(), falling.begin(), falling.end());
    std::sort(crossings.begin(), crossings.end());
    ASSERT_GE(crossings.size(), c.edges.size());
    for (std::size_t i = 0; i < c.edges.size(); ++i) {
      EXPECT_NEAR(crossings[i], sample_of(c.edges[i]) + kDelay, 0.002) << "edge " << i;
    }
  }
}

// The silent divisor and everything below it, and divisors too high to hear, give exact
// zeros (not a 33 kHz wave), from the start and after a tone has faded out.
TEST(SquareWaveSynth, SilentDivisorsGiveExactZeros) {
  auto all_zero = [](std::span<const float> wave) {
    return std::all_of(wave.begin(), wave.end(),
                       [](float v) { return v == 0.0f && !std::signbit(v); });
  };
  for (int silent : {0, 1, 36, 59}) {
    SCOPED_TRACE(silent);
    const auto divisor = static_cast<std::uint16_t>(silent);
    EXPECT_TRUE(all_zero(render({{at_cycle(3, 0), divisor}}, 2000)));

    const AudioUnits stop = at_cycle(1000, 5);
    const std::vector<float> faded = render({{at_cycle(10, 0), 1129}, {stop, divisor}}, 4000);
    const auto silent_from = static_cast<std::size_t>(sample_of(stop) + kDelay) +
                             SquareWaveSynth::ramp_samples(1129) + 2;
    EXPECT_FALSE(all_zero(std::span(faded).first(silent_from - 1)));
    EXPECT_TRUE(all_zero(std::span(faded).subspan(silent_from)));
  }
}

// A fade lasts three of the tone's periods, rounded up to a whole sample, and 2 ms at the
// least; the lowest tones too, whose product of divisor and sample rate passes 32 bits.
TEST(SquareWaveSynth, FadesLastThreePeriodsOfTheTone) {
  const struct {
    std::uint16_t divisor;
    std::size_t samples;
  } cases[] = {{36, 96}, {1129, 137}, {29'827, 3'600}, {65'535, 7'910}};
  for (const auto& c : cases) EXPECT_EQ(SquareWaveSynth::ramp_samples(c.divisor), c.samples);
}

// A tone that starts from silence, stops, or pauses for one tick does so without a click:
// between the wave's own edges the output never jumps by more than a small fraction of its
// height (a hard start would jump by a third of full scale within two samples). The lowest
// note, whose first edge comes 182 samples after its start, shows the fade alone.
TEST(SquareWaveSynth, TonesStartAndStopWithoutClicks) {
  constexpr std::uint16_t kLow = 18078;
  constexpr double kMaxJump = 0.01;
  const std::uint64_t s = 1000;  // the tone's start, in samples
  const AudioUnits start = at_cycle(s, 0) + 777;
  const AudioUnits stop = start + 100 * kUnitsPerSample;

  const std::vector<float> onset = render({{start, kLow}}, 6000);
  EXPECT_EQ(onset[s], 0.0f);
  EXPECT_LE(max_step(onset, s, s + 180), kMaxJump);
  // Faded in: the high half of its second full cycle at full height.
  const std::size_t full = s + SquareWaveSynth::ramp_samples(kLow) + 182 + 364 + 100;
  EXPECT_NEAR(onset[full], SquareWaveSynth::kAmplitude, 0.01);

  const std::vector<float> ending = render({{start, kLow}, {stop, 36}}, 2000);
  EXPECT_LE(max_step(ending, s, s + 180), kMaxJump);

  const std::vector<float> rest =
      render({{start, kLow}, {stop, 36}, {stop + kUnitsPerToneTick, kLow}}, 2000);
  EXPECT_LE(max_step(rest, s, s + 180), kMaxJump);
}

// 187, 528 and 2116 Hz. Below its own pitch a tone carries nothing at its start or end: no pulse of
// direct current, heard as a thump in low notes. Low-passed by three moving averages of one period
// (which cancel the tone and all its harmonics), the start and the end of a low, a middle and a
// high note, ending anywhere in their cycle, stay below -50 dBFS (a full first half-cycle under a 2
// ms fade gave -32 dBFS, a hard gate -22).
TEST(SquareWaveSynth, NotesStartAndEndWithoutAThump) {
  for (const std::uint16_t divisor :
       {std::uint16_t{6379}, std::uint16_t{2259}, std::uint16_t{564}}) {
    for (const std::uint64_t end_cycles : {0u, 777u, 3000u}) {
      SCOPED_TRACE(testing::Message() << "divisor " << divisor << ", ending " << end_cycles);
      const AudioUnits start = at_cycle(1000, 0) + 12'345;
      const AudioUnits stop = start + (100 * kCyclesPerToneTick + end_cycles) * kUnitsPerCycle;
      const std::vector<float> wave = render({{start, divisor}, {stop, 36}}, 24'000);
      const auto period = static_cast<std::size_t>(
          std::lround(tone_hz(1) / tone_hz(divisor) * audio_analysis::kSampleRateHz /
                      audio_analysis::kTimerHz));
      std::vector<double> low(wave.begin(), wave.end());
      for (int pass = 0; pass < 3; ++pass) {
        std::vector<double> averaged(low.size());
        double sum = 0.0;
        for (std::size_t i = 0; i < low.size(); ++i) {
          sum += low[i] - (i >= period ? low[i - period] : 0.0);
          averaged[i] = sum / static_cast<double>(period);
        }
        low = averaged;
      }
      const double peak = *std::max_element(
          low.begin(), low.end(), [](double a, double b) { return std::abs(a) < std::abs(b); });
      EXPECT_LT(20 * std::log10(std::abs(peak)), -50.0);
    }
  }
}

}  // namespace
}  // namespace psr
