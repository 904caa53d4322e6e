#pragma once
// The game's main sequence: the title question, the opening tune, the menu and its key
// loop, the turns and the farewell. It never returns: the program ends from inside it.
#include "runtime/runtime.hpp"

namespace psr {

[[noreturn]] void run_game(Runtime& runtime);

}  // namespace psr
