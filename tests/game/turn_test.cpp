// The turns: every row of the outcome table on its own, then whole games in which the
// start time fixes the draws and the player picks at chosen instants.
#include "game/turn.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <utility>
#include <vector>

#include "frame/program.hpp"
#include "support/plain_facts.hpp"
#include "support/screens.hpp"
#include "support/simulated_machine.hpp"
#include "timing/time_of_day.hpp"

namespace psr {
namespace {

using test::at_column;
using test::expect_screen;
using test::Screen;
using test::SimulatedMachine;

constexpr Cycles kTick = kCyclesPerTimerTick;
constexpr Cycles kSecond = kCyclesPerSecond;

const Text kSmile = "\x01";

Screen result_screen(std::string_view player, std::string_view computer, const Text& verdict) {
  return {{8, at_column(3, player)}, {10, at_column(4, computer)}, {12, at_column(5, verdict)}};
}

const Screen& kMenu = test::kMenuScreen;
const Screen& kFarewell = test::kFarewellScreen;

TEST(Turn, EveryRowOfTheOutcomeTable) {
  const Text you_won = " You WON!!! " + kSmile;
  const Text no_winner = "No Winner!!! " + kSmile;
  const struct {
    Choice pick;
    std::uint32_t start_tick;  // its seed gives `draw` first
    std::int16_t draw;
    Screen shown;
    Cycles pause_ticks;  // after the tune hands back
  } cases[] = {
      {Choice::Paper, 786'439, 6,
       result_screen("You chose Paper...", "The computer chose Rock...",
                     "Paper wraps rock..." + you_won),
       18},
      {Choice::Paper, 786'434, 4,
       result_screen("You chose Paper...", "The computer chose Scissors...",
                     "Scissors cut Paper... please try again..."),
       36},
      {Choice::Paper, 786'432, 5,
       result_screen("You chose Paper...", "The computer chose Paper...", no_winner), 18},
      {Choice::Scissors, 786'433, 9,
       result_screen("You chose Scissors...", "The computer chose Paper...",
                     "Scissors cut Paper..." + you_won),
       18},
      {Choice::Scissors, 786'440, 1,
       result_screen("You chose Scissors...", "The computer chose Rock...",
                     "Rock breaks Scissors... please try again..."),
       36},
      {Choice::Scissors, 786'432, 5,
       result_screen("You chose Scissors...", "The computer chose Scissors...", no_winner), 18},
      {Choice::Rock, 786'446, 7,
       result_screen("You chose Rock...", "The computer chose Scissors...",
                     "Rock breaks Scissors..." + you_won),
       18},
      {Choice::Rock, 786'445, 3,
       result_screen("You chose Rock...", "The computer chose Paper...",
                     "Paper wraps Rock... please try again..."),
       36},
      {Choice::Rock, 786'432, 5,
       result_screen("You chose Rock...", "The computer chose Rock...", no_winner), 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pick " << choice_name(c.pick) << ", draw " << c.draw);
    SimulatedMachine machine;
    machine.set_start_tick(c.start_tick);
    Runtime runtime(machine);
    machine.set_keyboard_handler(&runtime.keyboard);
    runtime.random.randomize(seconds_since_midnight(runtime.clock));
    runtime.screen.set_colors(15, 3);
    GameState game;
    game.opening_tune = Text(kOpeningTune);

    play_turn(runtime, game, c.pick);
    EXPECT_EQ(game.computer_draw, c.draw);
    EXPECT_EQ(game.tie_name, c.draw == 5 ? Text(choice_name(c.pick)) : Text());
    expect_screen(machine, c.shown, "the result screen");
    EXPECT_EQ(machine.video().cursor_row + 1, 13) << "each line is ended";
    // The row's tune sounded first (its first note tells which), then the pause ran from
    // the moment the tune handed back, 10 tone ticks before its last tone stopped.
    const std::vector<test::ToneChange>& tones = machine.tone_changes();
    const auto first_note = std::find_if(tones.begin(), tones.end(),
                                         [](const test::ToneChange& t) { return t.divisor > 36; });
    ASSERT_NE(first_note, tones.end());
    const std::uint16_t want_first_note = c.draw > 5 ? 2259 : c.draw < 5 ? 6026 : 1129;
    EXPECT_EQ(first_note->divisor, want_first_note);
    const auto last_note = std::find_if(tones.rbegin(), tones.rend(),
                                        [](const test::ToneChange& t) { return t.divisor > 36; });
    const Cycles handed_back = std::prev(last_note.base())[1].at - 10 * kCyclesPerToneTick;
    EXPECT_GE(machine.now() - handed_back, (c.pause_ticks - 1) * kTick);
    EXPECT_LE(machine.now() - handed_back, c.pause_ticks * kTick);
  }
}

// The draw's two ends: the smallest unit (0) and the largest (1 - 2^-31) still give 1
// and 9, whatever the pick.
TEST(Turn, TheExtremeUnitsDrawOneAndNine) {
  const struct {
    double seed;  // its state's successor gives the unit
    std::int16_t draw;
  } cases[] = {{0.0, 1}, {235'595'360.0, 9}};
  for (const auto& c : cases) {
    for (Choice pick : {Choice::Paper, Choice::Rock}) {
      SimulatedMachine machine;
      Runtime runtime(machine);
      machine.set_keyboard_handler(&runtime.keyboard);
      runtime.random.randomize(c.seed);
      GameState game;
      play_turn(runtime, game, pick);
      EXPECT_EQ(game.computer_draw, c.draw) << "seed " << c.seed;
    }
  }
}

// A whole game: "y", a key, then each pick at its instant, ten seconds apart; each
// result screen is looked at half a second after its pick, the menu eight seconds after.
struct Story {
  std::uint32_t start_tick;
  Cycles delay = 0;  // everything the player does, this much later
  const char* picks;
  std::vector<Screen> results;
  Cycles keys_during_results_after = 0;  // keys typed this long after each pick; 0: none
  const char* keys_during_results = "";
};

void play(const Story& story) {
  SimulatedMachine machine;
  machine.set_start_tick(story.start_tick);
  Cycles at = story.delay + 1 * kSecond;
  machine.type_at(at, "y");
  machine.type_at(at + 4 * kSecond, " ");
  at += 9 * kSecond;
  for (std::size_t turn = 0; story.picks[turn] != '\0'; ++turn, at += 10 * kSecond) {
    machine.type_at(at, std::string_view(&story.picks[turn], 1));
    if (story.keys_during_results_after != 0) {
      // All at one instant, so that they are all queued before the pause can end.
      machine.type_at(at + story.keys_during_results_after, story.keys_during_results, 0);
    }
    machine.look_at(at + kSecond / 2, [&machine, &story, turn] {
      expect_screen(machine, story.results[turn], "the result");
    });
    machine.look_at(at + 8 * kSecond,
                    [&machine] { expect_screen(machine, kMenu, "the menu again"); });
  }
  machine.type_at(at, "q");
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
  expect_screen(machine, kFarewell, "the farewell");
  EXPECT_EQ(machine.pending_key_events(), 0u);
}

TEST(Turn, EachPickStartsItsTurnAndKeysTypedMeanwhileAreThrownAway) {
  // The seed of tick 786,575 draws 6, 4, 5, 2, 7. Had "rs" not been flushed, they would
  // have started turns of their own and taken draws meant for the picks that follow.
  play({.start_tick = 786'575,
        .picks = "pSr",
        .results = {result_screen("You chose Paper...", "The computer chose Rock...",
                                  "Paper wraps rock... You WON!!! " + kSmile),
                    result_screen("You chose Scissors...", "The computer chose Rock...",
                                  "Rock breaks Scissors... please try again..."),
                    result_screen("You chose Rock...", "The computer chose Rock...",
                                  "No Winner!!! " + kSmile)},
        .keys_during_results_after = kSecond * 6 / 10,
        .keys_during_results = "rs"});
}

TEST(Turn, TheDrawsFollowFromTheStartTickAlone) {
  // The seed of tick 786,628 draws 1, 5, 9: the same pick loses, ties, then wins, however
  // long the player takes.
  const std::vector<Screen> results = {
      result_screen("You chose Scissors...", "The computer chose Rock...",
                    "Rock breaks Scissors... please try again..."),
      result_screen("You chose Scissors...", "The computer chose Scissors...",
                    "No Winner!!! " + kSmile),
      result_screen("You chose Scissors...", "The computer chose Paper...",
                    "Scissors cut Paper... You WON!!! " + kSmile)};
  for (Cycles delay : {Cycles{0}, 600 * kSecond + 12'345}) {
    SCOPED_TRACE(testing::Message() << "delay " << delay);
    play({.start_tick = 786'628, .delay = delay, .picks = "sss", .results = results});
  }
}

}  // namespace
}  // namespace psr
