// Ctrl+Break at every moment of a result screen, on the simulated machine. The first pick
// of a game started at tick 786,439 draws 6: Paper wins, with the win tune and a 1 s pause.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/program.hpp"
#include "support/plain_facts.hpp"
#include "support/simulated_machine.hpp"

namespace psr {
namespace {

using test::SimulatedMachine;
using test::ToneChange;

constexpr Cycles kSecond = kCyclesPerSecond;
constexpr Cycles kPick = 5 * kSecond;
// Half a second after the pick, while the win tune is still sounding.
constexpr Cycles kDuringTune = kPick + kSecond / 2;

// Scripts the keys up to the win: "y" answers the title question, the space ends the wait for a
// key, "p" picks Paper. It returns the same machine, so a test can chain its Ctrl+Break press
// before starting the program.
SimulatedMachine& game_up_to_a_win(SimulatedMachine& machine) {
  machine.set_start_tick(786'439);
  machine.type_at(1 * kSecond, "y");
  machine.type_at(4 * kSecond, " ");
  machine.type_at(kPick, "p");
  return machine;
}

// Collects the notes begun after `from`; passing kPick leaves out the opening tune. Changes to a
// divisor of 36 or less are not counted as notes. Repeated notes stay in the list, so a cut or
// restarted tune would show.
std::vector<std::uint16_t> notes_after(const SimulatedMachine& machine, Cycles from) {
  std::vector<std::uint16_t> notes;
  for (const ToneChange& change : machine.tone_changes()) {
    if (change.at > from && change.divisor > 36) notes.push_back(change.divisor);
  }
  return notes;
}

Cycles last_silence_start(const SimulatedMachine& machine) {
  const auto& changes = machine.tone_changes();
  const auto last_note = std::find_if(changes.rbegin(), changes.rend(),
                                      [](const ToneChange& c) { return c.divisor > 36; });
  // base() of the reverse iterator points just past the last note, so prev() is that note and [1]
  // the change that ended it. A note must exist and a change must follow it.
  return std::prev(last_note.base())[1].at;
}

bool screen_blank(const SimulatedMachine& machine) {
  return std::all_of(machine.video().cells.begin(), machine.video().cells.end(),
                     [](const ScreenCell& c) {
                       // A space in colour 15 on background 3: 3 * 16 + 15 = 0x3F.
                       return c == ScreenCell{32, 0x3F};
                     });
}

const std::vector<std::uint16_t> kWinTuneNotes = {2259, 2259, 2259, 3013, 1807, 1807, 1807, 2259};

TEST(CtrlBreak, DuringTheTuneItPlaysOnThePauseRunsFullThenTheMenuClears) {
  SimulatedMachine machine;
  game_up_to_a_win(machine).press_at(kDuringTune, KeyEvent::ctrl_break());
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
  EXPECT_EQ(notes_after(machine, kPick), kWinTuneNotes);
  // The tune hands back 10 tone ticks before its last tone stops, and the pause is counted from
  // there.
  const Cycles handed_back = last_silence_start(machine) - 10 * kCyclesPerToneTick;
  // A one-second pause is 18 timer ticks, but it starts between two ticks, so up to one tick may
  // be missing.
  EXPECT_GE(machine.now() - handed_back, 17 * kCyclesPerTimerTick) << "the pause ran its time";
  EXPECT_TRUE(screen_blank(machine)) << "ended at the menu's first print, after its clear";
  EXPECT_EQ(machine.give_backs(), 1);
}

TEST(CtrlBreak, DuringThePauseItEndsAtOnce) {
  SimulatedMachine machine;
  // 1.9 seconds after the pick, at 6.9 seconds: the tune is over and the pause is running.
  const Cycles during_pause = kPick + 19 * kSecond / 10;
  game_up_to_a_win(machine).press_at(during_pause, KeyEvent::ctrl_break());
  // Looks one cycle before the press, to show that the result was still on the screen when the
  // break came.
  machine.look_at(during_pause - 1,
                  [&] { EXPECT_EQ(machine.row_text(12).substr(4, 20), "Paper wraps rock... "); });
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
  EXPECT_EQ(notes_after(machine, kPick), kWinTuneNotes);
  EXPECT_TRUE(screen_blank(machine));
  // The pause ends at the next tick boundary; the end then waits one more tick to stop
  // the tone output in step with the timer.
  EXPECT_LE(machine.now() - during_pause, 2 * kCyclesPerTimerTick);
}

TEST(CtrlBreak, AKeyWaitingEndsTheProgramAtTheFlushWithTheResultShown) {
  SimulatedMachine machine;
  game_up_to_a_win(machine).press_at(kDuringTune, KeyEvent::ctrl_break());
  machine.type_at(kDuringTune + kSecond / 10, "z");
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
  // The result line is still there, so the program ended before the menu cleared the screen,
  // unlike the case with no key waiting.
  EXPECT_EQ(machine.row_text(8).substr(2, 18), "You chose Paper...");
  EXPECT_EQ(machine.pending_key_events(), 0u);
}

}  // namespace
}  // namespace psr
