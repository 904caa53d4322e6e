/*
 * Derives both the tick count and the next tick's instant from machine time plus one fixed offset,
 * so the two agree on where ticks begin.
 */
#include "timing/clock.hpp"

namespace psr {

Clock::Clock(Machine& machine)
    : machine_(machine), midnight_offset_(machine.cycles_since_local_midnight() - machine.now()) {}

std::uint32_t Clock::tick_count() {
  const Cycles ticks = (midnight_offset_ + machine_.now()) / kCyclesPerTimerTick;
  return static_cast<std::uint32_t>(ticks % kTimerTicksPerDay);
}

Cycles Clock::next_tick_at() {
  const Cycles since_midnight = midnight_offset_ + machine_.now();
  // The + 1 keeps the result later than now even exactly on a boundary.
  const Cycles next = (since_midnight / kCyclesPerTimerTick + 1) * kCyclesPerTimerTick;
  return next - midnight_offset_;
}

}  // namespace psr
