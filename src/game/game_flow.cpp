/*
 * Runs the game from the title question through the opening tune to a menu loop that has no exit
 * of its own. Keys pass through take_key, which waits and upper-cases, so the comparisons need
 * capitals only. The game is left by exception: say_goodbye throws ProgramEnd, which unwinds
 * run_game together with its GameState.
 */
#include "game/game_flow.hpp"

#include "console/text_operations.hpp"
#include "core/program_exit.hpp"
#include "game/game_state.hpp"
#include "game/game_steps.hpp"
#include "game/game_texts.hpp"
#include "game/turn.hpp"
#include "music/music_player.hpp"
#include "timing/pause.hpp"
#include "timing/time_of_day.hpp"

namespace psr {
namespace {

constexpr std::int16_t kEscCode = 27;

void print_at(TextScreen& screen, const PlacedText& placed) {
  screen.locate(placed.row, placed.column);
  screen.print_text(Text(placed.text));
}

// An empty text would count 0 in the callers' loops, so they would simply ask again.
KeyText take_key(Runtime& runtime) {
  runtime.keyboard.wait_for_key();
  return to_upper(runtime.keyboard.read_key());
}

}  // namespace

void say_goodbye(Runtime& runtime) {
  runtime.screen.clear_screen();
  print_at(runtime.screen, kFarewell);
  runtime.screen.end_line();
  end_program();
}

void ask_to_play(Runtime& runtime, GameState& game) {
  runtime.screen.locate(kTitleQuestion.row, kTitleQuestion.column);
  runtime.screen.show_cursor(1);
  runtime.screen.print_text(Text(kTitleQuestion.text));
  // The visible cursor waits right after the question; a refused key leaves no trace.
  do {
    game.answer = take_key(runtime);
  } while (count_in_set(game.answer, concat("YN", char_text(kEscCode))) == 0);
  // Shows the capital, so a typed y appears as Y. Esc fills a cell with character 27, since
  // print_text knows no control codes.
  runtime.screen.print_text(game.answer);
  runtime.screen.end_line();
  runtime.screen.show_cursor(0);
}

void draw_menu(Runtime& runtime) {
  runtime.screen.clear_screen();
  for (const PlacedText& line : kMenuLines) {
    print_at(runtime.screen, line);
    runtime.screen.end_line();
  }
}

// One matching byte is enough: a two-byte key of 0 and 80 is accepted because 80 is 'P', though it
// equals no single letter.
void take_menu_key(Runtime& runtime, GameState& game) {
  do {
    game.menu_key = take_key(runtime);
  } while (count_in_set(game.menu_key, Text(kMenuKeys)) == 0);
}

// key_waiting only looks; the read takes the key away, and without it the loop would not end.
void flush_keys(Runtime& runtime) {
  while (runtime.keyboard.key_waiting() != 0) runtime.keyboard.read_key();
}

void run_game(Runtime& runtime) {
  GameState game;
  game.opening_tune = Text(kOpeningTune);
  runtime.screen.set_width(80);
  // The only seeding: the draws of the whole run follow from the tick at start.
  runtime.random.randomize(seconds_since_midnight(runtime.clock));
  // Comes after set_width, which puts the attribute back to 7, and before clear_screen, which
  // fills the cells with the colours set here.
  runtime.screen.set_colors(kForeground, kBackground);
  runtime.screen.clear_screen();

  ask_to_play(runtime, game);
  if (!texts_equal(game.answer, "Y")) say_goodbye(runtime);
  play_tune(game.opening_tune, runtime.music, runtime.tones);
  print_at(runtime.screen, kPressAKey);
  runtime.screen.end_line();
  runtime.pause.pause_seconds(0);
  // Takes away the press that ended the pause, so that the menu does not read it as a choice. It
  // does not wait when no key is there.
  runtime.keyboard.read_key();

  for (;;) {
    draw_menu(runtime);
    take_menu_key(runtime, game);
    // An accepted key that matches none of the four (a two-byte key) redraws the menu.
    if (texts_equal(game.menu_key, "P")) play_turn(runtime, game, Choice::Paper);
    if (texts_equal(game.menu_key, "S")) play_turn(runtime, game, Choice::Scissors);
    if (texts_equal(game.menu_key, "R")) play_turn(runtime, game, Choice::Rock);
    if (texts_equal(game.menu_key, "Q")) say_goodbye(runtime);
    // Keys still waiting after a turn are dropped, so they cannot choose in the next menu.
    flush_keys(runtime);
  }
}

}  // namespace psr
