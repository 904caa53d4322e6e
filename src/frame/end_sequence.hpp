#pragma once
// The end of every run: music still queued, background music included, is heard to its
// end, then the machine is given back with the display as the program left it.
#include "runtime/runtime.hpp"

namespace psr {

void run_end_sequence(Runtime& runtime);

}  // namespace psr
