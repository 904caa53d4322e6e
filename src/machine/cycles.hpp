#pragma once
// Time is counted in input cycles of the PC's programmable interval timer:
// 1 cycle = 1 / 1,193,180 s. Both of the program's periodic ticks are whole numbers of
// cycles, so all timing arithmetic stays in integers.
#include <cstdint>
#include <limits>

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

}  // namespace psr
