#pragma once
// Pause: the timed pause. It holds the program for a number of seconds, counted in whole
// timer ticks of the clock (65,536 / 1,193,180 s), and ends early on the first key press
// made after it began, as the key-down flag shows it. It never takes a key away: the key
// that ends it stays waiting. A duration that comes to 0 ticks waits for a key with no
// limit.
//
// It sleeps in the machine's wait between tick boundaries rather than polling: a key
// press still ends it at the next boundary, at most one tick after the press, just as a
// busy poll of the tick count would. One for the program, owned by the runtime beside the
// keyboard and clock it watches. Program thread only.
#include "console/keyboard.hpp"
#include "machine/machine.hpp"
#include "timing/clock.hpp"

namespace psr {

// The longest pause accepted, in seconds (one day).
inline constexpr double kLongestPauseSeconds = 86'400.0;

class Pause {
 public:
  Pause(Keyboard& keyboard, Clock& clock, Machine& machine)
      : keyboard_(keyboard), clock_(clock), machine_(machine) {}
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;

  // Raises error 5 for a duration outside 0..86,400 s (the key-down flag is then left as
  // it was); otherwise clears the key-down flag and waits.
  void pause_seconds(double seconds);

  // Returns once the low 16 bits of the tick count differ from their value at the call.
  // Key presses do not end it.
  void wait_next_tick();

 private:
  Keyboard& keyboard_;
  Clock& clock_;
  Machine& machine_;
};

}  // namespace psr
