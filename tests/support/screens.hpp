#pragma once
// What the player reads on the simulated display, and the game's screens to compare it to.
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "support/simulated_machine.hpp"

namespace psr::test {

// A text of these byte values.
Text bytes(std::initializer_list<int> values);
// `text` standing at `column` (1-based) of a row.
Text at_column(int column, std::string_view text);

// These rows (each from column 1), every other row blank.
using Screen = std::vector<std::pair<int, Text>>;

// The whole display shows `want`, every cell bright white on cyan.
void expect_screen(const SimulatedMachine& machine, const Screen& want, const char* what);

extern const Screen kTitleScreen;
extern const Screen kMenuScreen;
extern const Screen kFarewellScreen;

}  // namespace psr::test
