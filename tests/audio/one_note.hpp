#pragma once
// A one-note tune for driving the tone output in tests and benchmarks.
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/machine.hpp"

namespace psr {

inline std::int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Sounds `divisor` from its first tick for `sound_ticks` ticks, then answers silence and
// switches the output off: what the tone queue does with a one-note tune. It records
// every tick's time in plain (unsynchronised) memory, so that a thread sanitizer sees any
// two drivers ticking at once.
class OneNote final : public ToneTickHandler {
 public:
  OneNote(std::uint16_t divisor, std::size_t sound_ticks)
      : divisor_(divisor), sound_ticks_(sound_ticks), times_ns_(sound_ticks + 1) {}

  ToneTickResult on_tone_tick() noexcept override {
    if (ticks_ < times_ns_.size()) times_ns_[ticks_] = monotonic_ns();
    ++ticks_;
    if (ticks_ <= sound_ticks_) return {divisor_, true};
    return {36, false};
  }

  // Read only while the output is off.
  std::size_t ticks() const { return ticks_; }
  const std::vector<std::int64_t>& times_ns() const { return times_ns_; }

 private:
  std::uint16_t divisor_;
  std::size_t sound_ticks_;
  std::size_t ticks_ = 0;
  std::vector<std::int64_t> times_ns_;
};

}  // namespace psr
