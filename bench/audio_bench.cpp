// The tone output's figures:
//
// - Synthesis: the cost of one second of 48 kHz audio from the square-wave synth, rendered
//   in 10 ms buffers with a tick (a divisor change) every tone tick, as the audio callback
//   renders it. "realtime_x" is how many seconds of audio one second of CPU makes.
// - Aliasing: the worst component that is not a harmonic, over every note the music
//   notation can produce, relative to the fundamental (one measurement, not a timing),
//   with the loudest peak.
// - Latency from start() on an idle output to the first sample of the tone: by
//   construction (the wait for the next buffer, one tone tick, the synth's delay) and
//   measured with SDL's disk driver, whose stream is the file it writes; a real device
//   adds its own buffering on top.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/audio/audio_analysis.hpp"
#include "../tests/audio/one_note.hpp"
#include "machine/audio/square_wave_synth.hpp"
#include "machine/audio/tick_schedule.hpp"
#include "machine/audio/tone_output.hpp"

namespace psr {
namespace {

constexpr std::size_t kBufferFrames = 480;

// One second of audio, in callback buffers, with a change at every tone tick: `divisor`
// all through, or (0) a tune that walks through every note, a note every 40 ticks with a
// one-tick rest between.
void render_second(SquareWaveSynth& synth, ToneTickSchedule& schedule, std::uint16_t divisor,
                   std::vector<float>& buffer) {
  static const std::vector<std::uint16_t> notes = audio_analysis::all_note_divisors();
  std::array<SquareWaveSynth::Change, 16> changes;
  for (std::size_t block = 0; block < 100; ++block) {
    const std::uint64_t end = synth.next_sample() + kBufferFrames;
    std::size_t count = 0;
    while (schedule.next_tick_sample() < end) {
      std::uint16_t d = divisor;
      if (divisor == 0) {
        const std::uint64_t tick = schedule.next_tick();
        d = tick % 40 == 39 ? 36 : notes[(tick / 40) % notes.size()];
      }
      changes[count++] = {schedule.next_tick_units(), d};
      schedule.advance();
    }
    synth.render(buffer, std::span(changes.data(), count));
  }
  benchmark::DoNotOptimize(buffer.data());
}

void BM_SynthesisPerSecondOfAudio(benchmark::State& state) {
  const auto divisor = static_cast<std::uint16_t>(state.range(0));
  SquareWaveSynth synth;
  ToneTickSchedule schedule(0);
  std::vector<float> buffer(kBufferFrames);
  for (auto _ : state) render_second(synth, schedule, divisor, buffer);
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

void BM_StartToFirstSampleByConstruction(benchmark::State& state) {
  const double tick = static_cast<double>(kUnitsPerToneTick) / kUnitsPerSample;
  // The tone's first sample that is not zero: one tone tick into the run, then the synth's
  // delay and the first step of its fade-in.
  const double fixed = std::ceil(tick) + BandLimitedStep::kDelaySamples + 1;
  for (auto _ : state) benchmark::DoNotOptimize(fixed);
  state.counters["min_samples"] = fixed;
  state.counters["max_samples"] = fixed + kBufferFrames;
  state.counters["min_ms"] = fixed / 48.0;
  state.counters["max_ms"] = (fixed + kBufferFrames) / 48.0;
}
BENCHMARK(BM_StartToFirstSampleByConstruction)->Iterations(1);

// With the disk driver the callback's buffer is written out as it is rendered, so a
// sample's time in the stream is its buffer's callback time plus its place in the buffer:
// the latency is the wait for the callback (taken from the first tick's time) plus the
// onset's place in its buffer (from the file).
void BM_StartToFirstSampleOnDiskDriver(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("psr_audio_bench_" + std::to_string(getpid()));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  std::vector<double> latencies_ms;
  {
    ToneOutput output(nullptr, nullptr);
    output.open();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (auto _ : state) {
      std::error_code error;
      const auto before = std::filesystem::file_size(path, error);
      OneNote note(1129, 10);
      const std::int64_t started_ns = monotonic_ns();
      output.start(note);
      while (output.on()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::int64_t waited_ns = note.times_ns().front() - started_ns;
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      // The onset: the first sound in the file after what it held before the run (stdio
      // may have held back a few buffers then, none of which had sound).
      std::ifstream file(path, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
      std::vector<float> samples(bytes.size() / sizeof(float));
      std::copy_n(bytes.data(), samples.size() * sizeof(float),
                  reinterpret_cast<char*>(samples.data()));
      const std::size_t from = error ? 0 : static_cast<std::size_t>(before) / sizeof(float);
      const auto onset = std::find_if(
          samples.begin() + static_cast<std::ptrdiff_t>(std::min(from, samples.size())),
          samples.end(), [](float v) { return v != 0.0f; });
      if (onset == samples.end()) {
        state.SkipWithError("no tone reached the file");
        break;
      }
      const auto in_buffer = static_cast<std::size_t>(onset - samples.begin()) % kBufferFrames;
      latencies_ms.push_back(static_cast<double>(waited_ns) / 1e6 +
                             static_cast<double>(in_buffer) / 48.0);
    }
  }
  std::filesystem::remove(path);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  if (latencies_ms.empty()) return;
  std::sort(latencies_ms.begin(), latencies_ms.end());
  double sum = 0.0;
  for (double ms : latencies_ms) sum += ms;
  state.counters["mean_ms"] = sum / static_cast<double>(latencies_ms.size());
  state.counters["min_ms"] = latencies_ms.front();
  state.counters["max_ms"] = latencies_ms.back();
}
BENCHMARK(BM_StartToFirstSampleOnDiskDriver)->Iterations(20)->UseRealTime();

}  // namespace
}  // namespace psr
