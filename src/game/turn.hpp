#pragma once
// One turn: the computer's single draw from 1 to 9 decides the outcome (6..9 the player
// wins, 1..4 loses, 5 ties), a result screen names both picks and the verdict, then the
// row's pause, which a key press cuts short. Keys typed meanwhile stay queued: the game
// flow flushes them before it draws the menu again.
#include "game/choice.hpp"
#include "game/game_state.hpp"
#include "game/result_table.hpp"
#include "runtime/runtime.hpp"

namespace psr {

// Draws into game.computer_draw and shows exactly one result screen.
void play_turn(Runtime& runtime, GameState& game, Choice pick);
// Draws one result screen and pauses; a tie row names game.tie_name on both name lines.
void show_result(Runtime& runtime, GameState& game, const ResultRow& row);

// The outcome table's row for this pick and outcome.
const ResultRow& result_row(Choice pick, Outcome outcome);

}  // namespace psr
