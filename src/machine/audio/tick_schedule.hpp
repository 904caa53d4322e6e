#pragma once
// Exact time arithmetic of the tone output.
//
// The output runs at 48,000 samples per second; the timer at 1,193,180 cycles per second.
// Their ratio 48,000 / 1,193,180 reduces to 2,400 / 59,659 (59,659 is prime), so one
// common unit, 1/59,659 of a sample (= 1/2,400 of a cycle), holds every sample instant,
// every cycle instant and every tone tick exactly:
//
//   1 sample    = 59,659 units
//   1 cycle     =  2,400 units
//   1 tone tick =  2,048 cycles = 4,915,200 units (about 82.39 samples)
//
// A 64-bit count of units lasts about 200 years of play. Everything here is pure.
#include <cstdint>

#include "machine/cycles.hpp"

namespace psr {

using AudioUnits = std::uint64_t;

inline constexpr std::uint32_t kSampleRateHz = 48'000;
inline constexpr AudioUnits kUnitsPerSample = 59'659;
inline constexpr AudioUnits kUnitsPerCycle = 2'400;
inline constexpr AudioUnits kUnitsPerToneTick = kCyclesPerToneTick * kUnitsPerCycle;

static_assert(kSampleRateHz * kUnitsPerSample == kCyclesPerSecond * kUnitsPerCycle,
              "one second must be the same number of units on both clocks");

// floor(n * numerator / denominator) without overflow for any n whose result fits, as
// long as denominator * numerator fits in 64 bits.
constexpr std::uint64_t scale_floor(std::uint64_t n, std::uint64_t numerator,
                                    std::uint64_t denominator) {
  return (n / denominator) * numerator + (n % denominator) * numerator / denominator;
}

constexpr AudioUnits units_of_sample(std::uint64_t sample) {
  return sample * kUnitsPerSample;
}
// The sample whose interval [s, s + 1) holds the instant.
constexpr std::uint64_t sample_at(AudioUnits units) {
  return units / kUnitsPerSample;
}

// Nanoseconds from the start of a run to its tone tick n: floor(n * 2048e9 / 1,193,180).
constexpr std::int64_t tone_tick_offset_ns(std::uint64_t tick) {
  // 2048e9 / 1,193,180 reduces to 102,400,000,000 / 59,659.
  return static_cast<std::int64_t>(scale_floor(tick, 102'400'000'000, 59'659));
}

// The tone ticks of one run of the output, counted in samples of the audio stream.
// Tick n of the run (n = 1, 2, ...) begins at the instant origin + n * 2048 cycles, that is
// in sample origin + floor(n * 48,000 * 2048 / 1,193,180); tick 0 is the run's start. No
// position is accumulated, so nothing drifts however long the run lasts.
//
// Owned by whichever thread drives the ticks; not shared.
class ToneTickSchedule {
 public:
  ToneTickSchedule() = default;
  // A run whose tick 0 is at the start of `origin_sample`.
  explicit ToneTickSchedule(std::uint64_t origin_sample)
      : origin_units_(units_of_sample(origin_sample)) {}

  // Index of the next tick that has not run yet (1 for a fresh run).
  std::uint64_t next_tick() const { return next_tick_; }
  AudioUnits next_tick_units() const { return origin_units_ + next_tick_ * kUnitsPerToneTick; }
  // The sample in which the next tick begins.
  std::uint64_t next_tick_sample() const { return sample_at(next_tick_units()); }
  void advance() { ++next_tick_; }

 private:
  AudioUnits origin_units_ = 0;
  std::uint64_t next_tick_ = 1;
};

}  // namespace psr
