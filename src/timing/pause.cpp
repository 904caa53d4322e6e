#include "timing/pause.hpp"

#include <cmath>
#include <cstdint>

#include "core/program_exit.hpp"
#include "timing/time_of_day.hpp"

namespace psr {
namespace {

std::uint16_t low_word(std::uint32_t tick_count) {
  return static_cast<std::uint16_t>(tick_count & 0xFFFF);
}

}  // namespace

void Pause::pause_seconds(double seconds) {
  // Written so that NaN is refused too.
  if (!(seconds >= 0.0 && seconds <= kLongestPauseSeconds))
    raise_error(kErrorOutOfRange, FailingCall::PauseSeconds);
  // Nearest, ties to even: the program never leaves the default rounding mode.
  auto ticks_left = static_cast<std::uint32_t>(std::nearbyint(seconds * kTimerTicksPerSecond));
  // Only presses from here on count; a key still queued from before does not.
  keyboard_.clear_key_down();

  if (ticks_left == 0) {
    while (!keyboard_.key_down()) machine_.wait_until(kForever);
    return;
  }
  // The flag is looked at before each tick wait and not after the last one, so a pause
  // of N ticks lasts N - 1 to N ticks depending on where in a tick it began.
  while (!keyboard_.key_down()) {
    wait_next_tick();
    if (--ticks_left == 0) return;
  }
}

void Pause::wait_next_tick() {
  const std::uint16_t start = low_word(clock_.tick_count());
  // The machine's wait also returns on key events; those only send it back to sleep.
  while (low_word(clock_.tick_count()) == start) machine_.wait_until(clock_.next_tick_at());
}

}  // namespace psr
