#pragma once
// Clock: the BIOS time of day, in whole timer ticks (65,536 / 1,193,180 s) since local
// midnight. The count runs from the machine's monotonic time, aligned once to the local
// time of day at construction, so that a change of the wall clock while the program runs
// neither stalls nor speeds it. Like the BIOS count it returns to 0 after 0x1800B0 ticks.
// Used on the program's thread only.
#include <cstdint>

#include "machine/machine.hpp"

namespace psr {

class Clock {
 public:
  explicit Clock(Machine& machine);

  // Whole timer ticks since local midnight.
  std::uint32_t tick_count();
  // The machine time at which the tick count next changes.
  Cycles next_tick_at();

 private:
  Machine& machine_;
  Cycles midnight_offset_;  // local time of day minus machine time, at construction
};

}  // namespace psr
