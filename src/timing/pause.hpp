#pragma once
// The timed pause: holds the program for a number of seconds, counted in whole timer
// ticks, and ends early at the first key press made after it began. It never takes a key
// away: the key that ends it stays waiting.
#include "console/keyboard.hpp"
#include "machine/machine.hpp"
#include "timing/clock.hpp"

namespace psr {

void pause_seconds(double seconds, Keyboard& keyboard, Clock& clock, Machine& machine);

}  // namespace psr
