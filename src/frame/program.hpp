#pragma once
// The program frame: what runs before and after the game. start_program is the process
// entry on a given machine; it returns the exit status, which is always 0 once the game
// has started (the end sequence and the error report both end with 0).
#include "machine/machine.hpp"

namespace psr {

int start_program(Machine& machine);

}  // namespace psr
