#include "game/turn.hpp"

#include <initializer_list>
#include <iterator>

#include "console/text_operations.hpp"
#include "music/music_player.hpp"
#include "timing/pause.hpp"
#include "timing/random_source.hpp"

namespace psr {
namespace {

constexpr std::int16_t kTieDraw = 5;

void print(TextScreen& screen, std::string_view text) {
  screen.print_text(Text(text));
}

// One line of a result screen: its parts printed one after another, then the line ended.
void print_name_line(TextScreen& screen, const LinePosition& at,
                     std::initializer_list<std::string_view> parts) {
  screen.locate(at.row, at.column);
  for (std::string_view part : parts) print(screen, part);
  screen.end_line();
}

std::string_view line_for(const std::string_view (&lines)[3], Choice choice) {
  return lines[static_cast<std::size_t>(choice)];
}

constexpr std::size_t row_index(Choice pick, Outcome outcome) {
  return static_cast<std::size_t>(pick) * 3 + static_cast<std::size_t>(outcome);
}

// The table is kept in pick-major, outcome-minor order, so that a row is found by index.
constexpr bool table_in_index_order() {
  for (std::size_t i = 0; i < std::size(kResultRows); ++i) {
    if (row_index(kResultRows[i].pick, kResultRows[i].outcome) != i) return false;
  }
  return std::size(kResultRows) == 9;
}
static_assert(table_in_index_order());

}  // namespace

const ResultRow& result_row(Choice pick, Outcome outcome) {
  return kResultRows[row_index(pick, outcome)];
}

void play_turn(Runtime& runtime, GameState& game, Choice pick) {
  game.computer_draw =
      static_cast<std::int16_t>(1.0 + floor_real(9.0 * runtime.random.next_unit()));
  // Three tests on the stored draw, in this order; a result screen leaves the draw alone,
  // so exactly one of them shows a screen.
  if (game.computer_draw > kTieDraw) show_result(runtime, game, result_row(pick, Outcome::Win));
  if (game.computer_draw < kTieDraw) show_result(runtime, game, result_row(pick, Outcome::Lose));
  if (game.computer_draw == kTieDraw) {
    game.tie_name = Text(choice_name(pick));
    show_result(runtime, game, result_row(pick, Outcome::Tie));
  }
}

void show_result(Runtime& runtime, GameState& game, const ResultRow& row) {
  TextScreen& screen = runtime.screen;
  const bool tie = row.outcome == Outcome::Tie;
  screen.clear_screen();

  if (tie) {
    // Both name lines are put together from the tie's name.
    print_name_line(screen, kPlayerPickAt, {kPlayerPickPrefix, game.tie_name, kNameSuffix});
    print_name_line(screen, kComputerPickAt, {kComputerPickPrefix, game.tie_name, kNameSuffix});
  } else {
    print_name_line(screen, kPlayerPickAt, {line_for(kPlayerPickLines, row.pick)});
    print_name_line(screen, kComputerPickAt, {line_for(kComputerPickLines, row.computer_pick)});
  }

  screen.locate(kVerdictAt.row, kVerdictAt.column);
  print(screen, row.verdict);
  if (row.smile) screen.print_text(char_text(kSmileCode));
  screen.end_line();

  play_tune(tie ? std::string_view(game.opening_tune) : row.tune, runtime.music, runtime.tones);
  runtime.pause.pause_seconds(row.pause_length_seconds);
}

}  // namespace psr
