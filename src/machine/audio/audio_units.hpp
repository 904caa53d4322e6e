#pragma once
// Exact time arithmetic of the audio output.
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

constexpr AudioUnits units_of_sample(std::uint64_t sample) {
  return sample * kUnitsPerSample;
}
// The sample whose interval [s, s + 1) holds the instant.
constexpr std::uint64_t sample_at(AudioUnits units) {
  return units / kUnitsPerSample;
}

// A span of `cycles` timer cycles in units.
constexpr AudioUnits units_of_cycles(Cycles cycles) {
  return cycles * kUnitsPerCycle;
}

}  // namespace psr
