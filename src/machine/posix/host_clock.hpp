#pragma once
// The system's clocks in the machine's units: the monotonic clock counted in timer cycles
// from a start instant, and the local time of day since midnight. Any thread, an audio
// callback included (no lock, no allocation).
#include <cstdint>

#include "machine/cycles.hpp"

namespace psr::posix {

inline constexpr std::int64_t kNsPerMs = 1'000'000;

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonic_ns();

// The local time of day (time zone and daylight saving as the system gives them), in
// cycles since local midnight.
Cycles cycles_since_local_midnight();

// Machine time: the monotonic clock from the instant it was made. A plain value.
class MonotonicClock {
 public:
  MonotonicClock() : start_ns_(monotonic_ns()) {}

  std::int64_t ns() const { return monotonic_ns() - start_ns_; }
  Cycles now() const { return cycles_from_ns(ns()); }

 private:
  std::int64_t start_ns_;
};

}  // namespace psr::posix
