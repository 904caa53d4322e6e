// The tone output's figures:
//
// - Synthesis: the cost of one second of 48 kHz audio drawn by the timeline renderer, in
//   the output's 40 ms buffers, from a timeline with a change at every tone tick, as the
//   audio callback draws it. "realtime_x" is how many seconds of audio one second of CPU
//   makes.
// - Aliasing: the worst component that is not a harmonic, over every note the music
//   notation can produce, relative to the fundamental (one measurement, not a timing),
//   with the loudest peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../tests/audio/audio_analysis.hpp"
#include "machine/audio/audio_units.hpp"
#include "machine/audio/square_wave_synth.hpp"
#include "machine/audio/timeline_renderer.hpp"

namespace psr {
namespace {

constexpr std::size_t kBufferFrames = 1920;
constexpr Cycles kSecond = kCyclesPerSecond;

// One second of changes, one at every tone tick: `divisor` all through, or (0) a tune that
// walks through every note, a note every 40 ticks with a one-tick rest between.
SpeakerTimeline second_of_changes(std::uint16_t divisor) {
  static const std::vector<std::uint16_t> notes = audio_analysis::all_note_divisors();
  SpeakerTimeline timeline;
  for (Cycles tick = 1; tick * kCyclesPerToneTick < kSecond; ++tick) {
    std::uint16_t d = divisor;
    if (divisor == 0) d = tick % 40 == 39 ? 36 : notes[(tick / 40) % notes.size()];
    timeline.add({tick * kCyclesPerToneTick, d});
  }
  return timeline;
}

void BM_SynthesisPerSecondOfAudio(benchmark::State& state) {
  const SpeakerTimeline timeline = second_of_changes(static_cast<std::uint16_t>(state.range(0)));
  std::vector<float> buffer(kBufferFrames);
  for (auto _ : state) {
    TimelineRenderer renderer;
    renderer.anchor(0);
    for (std::size_t drawn = 0; drawn < kSampleRateHz; drawn += kBufferFrames) {
      renderer.render(buffer, timeline);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["realtime_x"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
// 36: silence; 0: a tune over every note with rests.
BENCHMARK(BM_SynthesisPerSecondOfAudio)
    ->ArgName("divisor")
    ->Arg(36)
    ->Arg(18078)
    ->Arg(1129)
    ->Arg(150)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

void BM_WorstAliasOverAllNotes(benchmark::State& state) {
  constexpr std::size_t kSettle = 8192;
  constexpr std::size_t kAnalysed = 1 << 17;
  double worst_db = -1000.0;
  double worst_divisor = 0.0;
  double peak = 0.0;
  for (auto _ : state) {
    for (std::uint16_t divisor : audio_analysis::all_note_divisors()) {
      SquareWaveSynth synth;
      std::vector<float> wave(kSettle + kAnalysed);
      const SquareWaveSynth::Change start{units_of_sample(3) + 4321, divisor};
      synth.render(std::span(wave).first(kSettle), std::span(&start, 1));
      synth.render(std::span(wave).subspan(kSettle), {});
      const double db = audio_analysis::worst_non_harmonic_db(std::span(wave).subspan(kSettle),
                                                              audio_analysis::tone_hz(divisor));
      if (db > worst_db) {
        worst_db = db;
        worst_divisor = divisor;
      }
      for (float v : wave) peak = std::max(peak, static_cast<double>(std::abs(v)));
    }
  }
  state.counters["worst_alias_dB"] = worst_db;
  state.counters["at_divisor"] = worst_divisor;
  state.counters["peak_dBFS"] = 20.0 * std::log10(peak);
}
BENCHMARK(BM_WorstAliasOverAllNotes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace psr
