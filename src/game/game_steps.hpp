#pragma once
// The named steps of the game's main sequence, each usable on its own.
#include "game/game_state.hpp"
#include "runtime/runtime.hpp"

namespace psr {

// The title question: waits for Y, N or Esc (any case), echoes it after the question.
void ask_to_play(Runtime& runtime, GameState& game);
// Clears the screen and prints the six menu lines.
void draw_menu(Runtime& runtime);
// Waits for a key of the menu's set.
void take_menu_key(Runtime& runtime, GameState& game);
// Reads and discards every waiting key.
void flush_keys(Runtime& runtime);
// The farewell screen, then the end of the program.
[[noreturn]] void say_goodbye(Runtime& runtime);

}  // namespace psr
