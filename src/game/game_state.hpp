#pragma once
// The values the game keeps for the whole run. Owned by the game alone.
#include <cstdint>

#include "console/keyboard.hpp"
#include "core/text.hpp"

namespace psr {

struct GameState {
  Text opening_tune;               // played after a "Y" answer and again on every tie
  KeyText answer;                  // the upper-cased key that answered the title question
  KeyText menu_key;                // the upper-cased key taken at the menu
  std::int16_t computer_draw = 0;  // 1..9, drawn once per turn
  Text tie_name;                   // the name of the player's pick on the last tie screen
};

}  // namespace psr
