/*
 * Scales the clock's tick count to seconds, falling to 0 when it wraps.
 */
#include "timing/time_of_day.hpp"

namespace psr {

double seconds_since_midnight(Clock& clock) {
  return static_cast<double>(clock.tick_count()) * kSecondsPerTimerTick;
}

}  // namespace psr
