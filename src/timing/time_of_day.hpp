#pragma once
// The time of day in seconds, the game's one seed of chance. It is read from the clock's
// whole timer ticks since local midnight, so its resolution is one tick (about 55 ms) and
// its values run from 0 to just under 86,400. Program thread only, like the clock.
#include "timing/clock.hpp"

namespace psr {

// Seconds in one timer tick: the double nearest to 65,536 / 1,193,180.
inline constexpr double kSecondsPerTimerTick = 0.05492549321979919;
// Timer ticks in one second, exactly 1,193,180 / 65,536 (a binary fraction, so exact).
inline constexpr double kTimerTicksPerSecond = 18.20648193359375;
static_assert(kSecondsPerTimerTick == 65'536.0 / 1'193'180.0);
static_assert(kTimerTicksPerSecond == 1'193'180.0 / 65'536.0);

// The clock's tick count times the length of a tick.
double seconds_since_midnight(Clock& clock);

}  // namespace psr
