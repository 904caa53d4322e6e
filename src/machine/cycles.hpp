#pragma once
// Time is counted in input cycles of the PC's programmable interval timer:
// 1 cycle = 1 / 1,193,180 s. Both of the program's periodic ticks are whole numbers of
// cycles, so all timing arithmetic stays in integers.
#include <cstdint>
#include <limits>
#include <optional>

namespace psr {

using Cycles = std::uint64_t;

inline constexpr Cycles kCyclesPerSecond = 1'193'180;
// The standard timer tick (BIOS time of day), about 18.2065 per second.
inline constexpr Cycles kCyclesPerTimerTick = 65'536;
// The tone tick that drives the music, about 582.6 per second; 32 make a timer tick.
inline constexpr Cycles kCyclesPerToneTick = 2'048;
// Timer ticks in a day: the BIOS count returns to 0 at this value (0x1800B0).
inline constexpr std::uint32_t kTimerTicksPerDay = 0x1800B0;

inline constexpr Cycles kForever = std::numeric_limits<Cycles>::max();

inline constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// Nanoseconds as timer cycles, exactly (whole seconds and the rest apart, so nothing
// overflows or drifts); 0 for times before the start.
constexpr Cycles cycles_from_ns(std::int64_t ns) {
  if (ns <= 0) return 0;
  const auto seconds = static_cast<Cycles>(ns / kNsPerSecond);
  const auto rest_ns = static_cast<Cycles>(ns % kNsPerSecond);
  return seconds * kCyclesPerSecond + rest_ns * kCyclesPerSecond / kNsPerSecond;
}

// The first nanosecond at which cycles_from_ns() reaches `cycles`; nothing when that lies
// beyond any clock (kForever).
constexpr std::optional<std::int64_t> ns_from_cycles(Cycles cycles) {
  const Cycles seconds = cycles / kCyclesPerSecond;
  const Cycles rest = cycles % kCyclesPerSecond;
  if (seconds > Cycles{INT64_MAX / kNsPerSecond - 1}) return std::nullopt;
  const Cycles rest_ns = (rest * kNsPerSecond + kCyclesPerSecond - 1) / kCyclesPerSecond;
  return static_cast<std::int64_t>(seconds * kNsPerSecond + rest_ns);
}

}  // namespace psr
