/*
 * Exercises the settings, the refusals at start, the error line and the end of the program. Tests
 * of the start run start_program whole, while those of errors and endings build a Runtime on a
 * simulated machine and call the one step they check. The machine keeps its screen, clock and tone
 * changes, so the assertions can look at them after the step has ended. Settings need no machine,
 * only environment values.
 */
#include "frame/program.hpp"

#include <gtest/gtest.h>

#include "console/text_operations.hpp"
#include "frame/end_sequence.hpp"
#include "frame/error_report.hpp"
#include "frame/settings.hpp"
#include "music/music_player.hpp"
#include "support/plain_facts.hpp"
#include "support/simulated_machine.hpp"

namespace psr {
namespace {

using test::SimulatedMachine;

constexpr Cycles kSecond = kCyclesPerSecond;

// The instant the tone first changed to `divisor`: a tune's start, after the output's wait
// for the timer tick it starts on.
Cycles first_change_to(const SimulatedMachine& machine, std::uint16_t divisor) {
  for (const test::ToneChange& change : machine.tone_changes()) {
    if (change.divisor == divisor) return change.at;
  }
  // A function that returns a value cannot use FAIL(), so the test is marked failed and goes on
  // with 0.
  ADD_FAILURE() << "divisor " << divisor << " never sounded";
  return 0;
}

// Either case of y or t means yes, and of n or f means no. An unset variable, an empty value, a
// leading space or any other first character counts as not given.
TEST(Settings, FirstLetterDecides) {
  const struct {
    std::optional<std::string> value;
    Setting want;
  } cases[] = {
      {std::nullopt, Setting::NotGiven},
      {"", Setting::NotGiven},
      {"yes", Setting::Yes},
      {"Y", Setting::Yes},
      {"true", Setting::Yes},
      {"T", Setting::Yes},
      {"no", Setting::No},
      {"N", Setting::No},
      {"false", Setting::No},
      {"f", Setting::No},
      {"1", Setting::NotGiven},
      {" yes", Setting::NotGiven},
      {"maybe", Setting::NotGiven},
  };
  for (const auto& c : cases)
    EXPECT_EQ(setting_value(c.value), c.want) << c.value.value_or("(unset)");

  // Only the exact name counts.
  for (const char* name : {"101key", "101KEYS", " 101KEY"}) {
    SystemFacts facts;
    facts.environment = {{name, "n"}};
    EXPECT_EQ(read_settings(facts).enhanced_keyboard, Setting::NotGiven) << name;
  }
  // The counterpart of the loop above: the same value under the exact name is read as No, so it
  // was the name that made the others fail.
  SystemFacts facts;
  facts.environment = {{"101KEY", "n"}};
  EXPECT_EQ(read_settings(facts).enhanced_keyboard, Setting::No);
}

// The second row fails both checks yet prints only the DOS message, which shows that the version
// is tested before the memory. A refusal still returns 0.
TEST(ProgramStart, RefusalsInTheirOrderWithNothingElseShown) {
  const struct {
    int os_version;
    bool memory;
    const char* want_output;
  } cases[] = {
      {1, true, "No DOS 2.0+"},
      {1, false, "No DOS 2.0+"},
      {2, false, "Program too big"},
  };
  for (const auto& c : cases) {
    SimulatedMachine machine;
    std::string standard_output;
    // The facts are given the address of this string, so it has to outlive the run.
    SystemFacts facts = test::plain_facts(&standard_output);
    facts.os_major_version = c.os_version;
    facts.memory_available = c.memory;
    EXPECT_EQ(start_program(machine, facts), 0);
    EXPECT_EQ(standard_output, c.want_output);
    // A refused start never takes the machine over, which is why there is nothing to give back
    // below.
    EXPECT_FALSE(machine.taken_over()) << c.want_output;
    EXPECT_EQ(machine.give_backs(), 0);
  }
}

TEST(ProgramStart, StandardKeyboardFunctionsDropEnhancedOnlyKeys) {
  // Alt+keypad + (0, 0x4E: "N") answers the title question, but only the enhanced keyboard
  // functions deliver it; they are the ones used unless 101KEY says no.
  for (const char* setting : {"yes", "no", "(not given)"}) {
    SimulatedMachine machine;
    SystemFacts facts = test::plain_facts();
    // The bracketed entry stands for an absent variable and leaves the environment as plain_facts
    // made it.
    if (setting[0] != '(') facts.environment = {{"101KEY", setting}};
    machine.press_at(kSecond, KeyEvent::extended(0x4E));
    const bool standard = setting[0] == 'n';
    if (standard) {
      machine.look_at(2 * kSecond, [&] {
        EXPECT_EQ(machine.row_text(5).substr(62), Text(18, ' ')) << "nothing echoed";
      });
      // With the standard functions the first press is dropped, so the title question is still
      // open and needs this key for the program to end.
      machine.type_at(3 * kSecond, "n");
    }
    EXPECT_EQ(start_program(machine, facts), 0);
    EXPECT_EQ(machine.row_text(10).substr(4, 8), "Thanks F") << setting;
    EXPECT_EQ(machine.pending_key_events(), 0u) << setting;
  }
}

TEST(ErrorReport, WritesTheLineInLightGreyBelowTheCursorLeavingTheCyanCells) {
  SimulatedMachine machine;
  Runtime runtime(machine);
  machine.set_keyboard_handler(&runtime.keyboard);
  runtime.screen.set_colors(15, 3);
  runtime.screen.clear_screen();
  runtime.screen.locate(5, 10);
  runtime.screen.print_text("abc");
  try {
    // Row 26 is refused with an error, and the cursor stays after "abc" on row 5; the report
    // therefore lands on row 6.
    runtime.screen.locate(26, 1);
    FAIL() << "locate(26, 1) was accepted";
  } catch (const ProgramError& error) {
    // report_error does not return after writing its line; it leaves by throwing ProgramEnd.
    EXPECT_THROW(report_error(runtime, error), ProgramEnd);
  }
  const std::string line = "Error 5 at pgm-ctr: 3";
  // Goes over the whole screen: the report's cells must have attribute 7, "abc" must still be
  // there, and the rest must be untouched spaces in 0x3F.
  for (int row = 1; row <= VideoMemory::kRows; ++row) {
    for (int column = 1; column <= VideoMemory::kColumns; ++column) {
      const ScreenCell cell = machine.video().at(row - 1, column - 1);
      if (row == 6 && column <= static_cast<int>(line.size())) {
        EXPECT_EQ(cell.attribute, 7) << "column " << column;
      } else if (row == 5 && column >= 10 && column < 13) {
        EXPECT_EQ(cell.character, "abc"[column - 10]);
      } else {
        // ASSERT stops at the first wrong cell rather than reporting every one on the screen.
        ASSERT_EQ(cell, (ScreenCell{32, 0x3F})) << "row " << row << " column " << column;
      }
    }
  }
  EXPECT_EQ(machine.row_text(6).substr(0, line.size()), line);
  // The line is not ended.
  EXPECT_EQ(machine.video().cursor_row + 1, 6);
  // The line is 21 characters long, so the cursor waits in column 22.
  EXPECT_EQ(machine.video().cursor_column + 1, static_cast<int>(line.size()) + 1);
}

TEST(ErrorReport, QueuedNotesSoundBeforeTheLineOfABadTune) {
  SimulatedMachine machine;
  Runtime runtime(machine);
  machine.set_keyboard_handler(&runtime.keyboard);
  runtime.tones.reset();
  try {
    // MB queues the notes in the background, so C, D and E are already waiting when "!" raises the
    // error. The report must let them sound before it writes.
    play_tune("MB T240 C D E !", runtime.music, runtime.tones);
    FAIL() << "the bad tune was accepted";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code, kErrorOutOfRange);
    EXPECT_THROW(report_error(runtime, error), ProgramEnd);
  }
  std::vector<std::uint16_t> notes;
  for (const test::ToneChange& change : machine.tone_changes()) {
    if (change.divisor > 36) notes.push_back(change.divisor);
  }
  EXPECT_EQ(notes, (std::vector<std::uint16_t>{1129, 1004, 903}));  // C D E of octave 4
  // Drained: all three quarter notes (145 tone ticks each), the last one's silence
  // included, had run out from the first one's start before the line.
  EXPECT_EQ(machine.now(), first_change_to(machine, 1129) + 3 * 145 * kCyclesPerToneTick);
  EXPECT_EQ(machine.row_text(2).substr(0, 21), "Error 5 at pgm-ctr: 6");
}

TEST(ProgramEnd, BackgroundMusicIsHeardToItsEndThenTheOutputStops) {
  SimulatedMachine machine;
  Runtime runtime(machine);
  machine.set_keyboard_handler(&runtime.keyboard);
  runtime.tones.reset();
  play_tune("MB T240 C D E", runtime.music, runtime.tones);
  // play_tune has returned by now with the notes only queued; the check against this time below
  // shows that the first one sounded no earlier.
  const Cycles queued_at = machine.now();
  run_end_sequence(runtime, machine);
  std::vector<std::uint16_t> notes;
  for (const test::ToneChange& change : machine.tone_changes()) {
    if (change.divisor > 36) notes.push_back(change.divisor);
  }
  EXPECT_EQ(notes, (std::vector<std::uint16_t>{1129, 1004, 903}));
  // All three quarter notes, silences included, then the output off.
  EXPECT_GE(machine.now(), first_change_to(machine, 1129) + 3 * 145 * kCyclesPerToneTick);
  EXPECT_GE(first_change_to(machine, 1129), queued_at);
  // The last change must be to divisor 0, so no tone is left running once the machine is given
  // back.
  EXPECT_EQ(machine.tone_changes().back().divisor, 0);
  EXPECT_FALSE(machine.speaker_on());
  EXPECT_EQ(machine.give_backs(), 1);
}

// Numbers from zero up carry a space where the minus sign would stand. That space is the one
// between "Error" and "5" in the report line.
TEST(ErrorReport, NumbersAsTheLineWritesThem) {
  EXPECT_EQ(error_number_text(5), " 5");
  EXPECT_EQ(error_number_text(15), " 15");
  EXPECT_EQ(error_number_text(-7), "-7");
  EXPECT_EQ(error_number_text(0), " 0");
}

}  // namespace
}  // namespace psr
