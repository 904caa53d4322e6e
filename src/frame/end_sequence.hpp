#pragma once
// The end of every run: music still queued, background music included, is heard to its
// end, then the machine is given back with the display as the program left it.
#include "machine/machine.hpp"
#include "runtime/runtime.hpp"

namespace psr {

// `machine` is the one the runtime was built on.
void run_end_sequence(Runtime& runtime, Machine& machine);

}  // namespace psr
