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

KeyText take_key(Runtime& rt) {
  rt.keyboard.wait_for_key();
  return to_upper(rt.keyboard.read_key());
}

}  // namespace

void say_goodbye(Runtime& rt) {
  rt.screen.clear_screen();
  print_at(rt.screen, kFarewell);
  rt.screen.end_line();
  end_program();
}

void ask_to_play(Runtime& rt, GameState& game) {
  rt.screen.locate(kTitleQuestion.row, kTitleQuestion.column);
  rt.screen.show_cursor(1);
  rt.screen.print_text(Text(kTitleQuestion.text));
  // The visible cursor waits right after the question; a refused key leaves no trace.
  do {
    game.answer = take_key(rt);
  } while (count_in_set(game.answer, concat("YN", char_text(kEscCode))) == 0);
  rt.screen.print_text(game.answer);
  rt.screen.end_line();
  rt.screen.show_cursor(0);
}

void draw_menu(Runtime& rt) {
  rt.screen.clear_screen();
  for (const PlacedText& line : kMenuLines) {
    print_at(rt.screen, line);
    rt.screen.end_line();
  }
}

void take_menu_key(Runtime& rt, GameState& game) {
  do {
    game.menu_key = take_key(rt);
  } while (count_in_set(game.menu_key, Text(kMenuKeys)) == 0);
}

void flush_keys(Runtime& rt) {
  while (rt.keyboard.key_waiting() != 0) rt.keyboard.read_key();
}

void run_game(Runtime& rt) {
  GameState game;
  game.opening_tune = Text(kOpeningTune);
  rt.screen.set_width(80);
  // The only seeding: the draws of the whole run follow from the tick at start.
  rt.random.randomize(seconds_since_midnight(rt.clock));
  rt.screen.set_colors(kForeground, kBackground);
  rt.screen.clear_screen();

  ask_to_play(rt, game);
  if (!texts_equal(game.answer, "Y")) say_goodbye(rt);
  play_tune(game.opening_tune, rt.music, rt.tones);
  print_at(rt.screen, kPressAKey);
  rt.screen.end_line();
  pause_seconds(0, rt.keyboard, rt.clock, rt.machine);
  rt.keyboard.read_key();

  for (;;) {
    draw_menu(rt);
    take_menu_key(rt, game);
    // An accepted key that matches none of the four (a two-byte key) redraws the menu.
    if (texts_equal(game.menu_key, "P")) play_turn(rt, game, Choice::Paper);
    if (texts_equal(game.menu_key, "S")) play_turn(rt, game, Choice::Scissors);
    if (texts_equal(game.menu_key, "R")) play_turn(rt, game, Choice::Rock);
    if (texts_equal(game.menu_key, "Q")) say_goodbye(rt);
    flush_keys(rt);
  }
}

}  // namespace psr
