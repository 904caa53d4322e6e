// Whole-game stories on the simulated machine: given these keys at these instants, the
// player sees these screens.
#include <gtest/gtest.h>

#include "frame/program.hpp"
#include "game/game_steps.hpp"
#include "support/simulated_machine.hpp"

namespace psr {
namespace {

using test::SimulatedMachine;

constexpr Cycles kSecond = kCyclesPerSecond;
// The opening tune after a "Y" at one second has sounded by then.
constexpr Cycles kAfterTune = 4 * kSecond;

Text bytes(std::initializer_list<int> values) {
  Text text;
  for (int v : values) text += static_cast<char>(v);
  return text;
}

// The display as the player reads it: the rows, and every cell bright white on cyan.
struct Screen {
  std::vector<std::pair<int, Text>> lines;  // row, then what stands at column 1 onwards
};

void expect_screen(const SimulatedMachine& machine, const Screen& want, const char* what) {
  for (int row = 1; row <= VideoMemory::kRows; ++row) {
    Text expected(VideoMemory::kColumns, ' ');
    for (const auto& [want_row, text] : want.lines) {
      if (want_row == row) expected.replace(0, text.size(), text);
    }
    EXPECT_EQ(machine.row_text(row), expected) << what << ", row " << row;
  }
  for (const ScreenCell& cell : machine.video().cells) {
    ASSERT_EQ(cell.attribute, 0x3F) << what << ": every cell is bright white on cyan";
  }
}

Text at_column(int column, std::string_view text) {
  return Text(static_cast<std::size_t>(column - 1), ' ') + Text(text);
}

const Screen kTitle = {
    {{5, at_column(8, "Would You Like To Play The Paper-Scissors-Rock Game...?")}}};
const Screen kMenu = {{
    {2, at_column(19, "Welcome To The Paper, Scissors, Rock Game!")},
    {5, at_column(17, "You pick either (P)aper, (S)cissors, or (R)ock")},
    {7, at_column(10, "and the computer will randomly select one of the other two.")},
    {9, at_column(18, "Please press the Q key to (Q)uit at any time.")},
    {11, at_column(25, "Now, What Do You Want... ")},
    {13, at_column(30, "(P/S/R) ")},
}};
const Screen kFarewell = {{{10, at_column(5, "Thanks For Playing... Good Bye!")}}};

void expect_cursor(const SimulatedMachine& machine, int row, int column, bool visible,
                   const char* what) {
  EXPECT_EQ(machine.video().cursor_row + 1, row) << what;
  EXPECT_EQ(machine.video().cursor_column + 1, column) << what;
  EXPECT_EQ(machine.video().cursor_visible, visible) << what;
}

TEST(GameFlow, TitleRefusesOtherKeysThenLowerCaseNSaysGoodbye) {
  SimulatedMachine machine;
  machine.press_at(1 * kSecond, KeyEvent::character('x'));
  machine.press_at(2 * kSecond, KeyEvent::character(13));
  machine.press_at(3 * kSecond, KeyEvent::modifier());
  machine.press_at(4 * kSecond, KeyEvent::character('n'));
  for (Cycles at : {Cycles{0}, 1 * kSecond + 1, 2 * kSecond + 1, 3 * kSecond + 1}) {
    machine.look_at(at, [&] {
      expect_screen(machine, kTitle, "the title question");
      expect_cursor(machine, 5, 63, true, "the cursor waits after the question");
    });
  }
  EXPECT_EQ(start_program(machine), 0);
  expect_screen(machine, kFarewell, "the farewell");
  expect_cursor(machine, 11, 1, false, "the cursor rests below the farewell");
  EXPECT_EQ(machine.give_backs(), 1);
  EXPECT_EQ(machine.pending_key_events(), 0u);
}

TEST(GameFlow, YesPressAKeyThenMenuKeysAndQuit) {
  SimulatedMachine machine;
  machine.type_at(1 * kSecond, "y");
  machine.look_at(kAfterTune, [&] {
    Screen shown = kTitle;
    shown.lines[0].second += "Y";
    shown.lines.push_back({11, "       ... Press a Key to Play"});
    expect_screen(machine, shown, "waiting for a key");
    expect_cursor(machine, 12, 1, false, "the cursor is hidden after the answer");
  });
  machine.type_at(kAfterTune + kSecond, " ");
  machine.type_at(kAfterTune + 2 * kSecond, "x!");  // refused at the menu: nothing changes
  machine.look_at(kAfterTune + 3 * kSecond, [&] {
    expect_screen(machine, kMenu, "the menu");
    expect_cursor(machine, 14, 1, false, "the cursor rests below the menu");
  });
  machine.type_at(kAfterTune + 4 * kSecond, "Q");
  EXPECT_EQ(start_program(machine), 0);
  expect_screen(machine, kFarewell, "the farewell");
}

TEST(GameFlow, AnAcceptedTwoByteKeyAtTheMenuRedrawsIt) {
  SimulatedMachine machine;
  machine.type_at(1 * kSecond, "Y");
  machine.type_at(kAfterTune, " ");
  // Down (0, 80 'P') is accepted by its scan code but equals no letter; the keys typed
  // behind it are flushed before the menu is drawn again.
  machine.press_at(kAfterTune + kSecond, KeyEvent::extended(80));
  machine.press_at(kAfterTune + kSecond, KeyEvent::character('q'));
  machine.look_at(kAfterTune + 2 * kSecond,
                  [&] { expect_screen(machine, kMenu, "the menu again"); });
  machine.type_at(kAfterTune + 3 * kSecond, "q");
  EXPECT_EQ(start_program(machine), 0);
  expect_screen(machine, kFarewell, "the farewell");
  EXPECT_EQ(machine.pending_key_events(), 0u);
}

TEST(GameFlow, AModifierAloneEndsThePressAKeyWait) {
  SimulatedMachine machine;
  machine.type_at(1 * kSecond, "y");
  machine.press_at(kAfterTune, KeyEvent::modifier());
  machine.look_at(kAfterTune + kSecond, [&] { expect_screen(machine, kMenu, "the menu"); });
  machine.type_at(kAfterTune + 2 * kSecond, "q");
  EXPECT_EQ(start_program(machine), 0);
}

TEST(GameFlow, CtrlBreakAtAPromptEndsAtTheNextKeyWithoutTheFarewell) {
  for (bool at_menu : {false, true}) {
    SimulatedMachine machine;
    Cycles at = 1 * kSecond;
    if (at_menu) {
      machine.type_at(at, "y");
      machine.type_at(kAfterTune, " ");
      at = kAfterTune + kSecond;
    }
    machine.press_at(at, KeyEvent::ctrl_break());
    machine.look_at(at + 1, [&] {
      expect_screen(machine, at_menu ? kMenu : kTitle, "the break shows nothing");
    });
    machine.type_at(at + kSecond, "q");  // not examined: the program ends first
    EXPECT_EQ(start_program(machine), 0);
    expect_screen(machine, at_menu ? kMenu : kTitle, "no farewell after a break");
    EXPECT_EQ(machine.give_backs(), 1);
  }
}

TEST(GameFlow, CtrlCIsAnOrdinaryRefusedKey) {
  SimulatedMachine machine;
  machine.press_at(1 * kSecond, KeyEvent::character(3));
  machine.look_at(2 * kSecond, [&] { expect_cursor(machine, 5, 63, true, "still asking"); });
  machine.type_at(3 * kSecond, "n");
  EXPECT_EQ(start_program(machine), 0);
  expect_screen(machine, kFarewell, "the farewell");
}

TEST(GameFlow, KeysTypedDuringTheOpeningTuneWaitForTheMenu) {
  SimulatedMachine machine;
  machine.type_at(1 * kSecond, "y");
  // Typed while the tune sounds: they do not end the wait for a key.
  machine.type_at(1 * kSecond + kSecond / 2, "aq");
  machine.look_at(kAfterTune, [&] {
    EXPECT_EQ(machine.row_text(11).substr(0, 30), "       ... Press a Key to Play");
  });
  // This press ends the wait; the one key read after it is the oldest, "a", so "q" is
  // the first key the menu sees.
  machine.type_at(kAfterTune + kSecond, "x");
  EXPECT_EQ(start_program(machine), 0);
  expect_screen(machine, kFarewell, "the farewell");
}

TEST(GameFlow, CtrlBreakDuringPressAKeyEndsAtTheMenusFirstPrint) {
  SimulatedMachine machine;
  machine.type_at(1 * kSecond, "y");
  machine.press_at(kAfterTune, KeyEvent::ctrl_break());
  EXPECT_EQ(start_program(machine), 0);
  expect_screen(machine, Screen{}, "the menu screen cleared and nothing printed");
  EXPECT_EQ(machine.now(), kAfterTune) << "ends at once";
}

// The echo is written just before the farewell clears the screen, so it is checked on
// the title question step alone.
TEST(TitleQuestion, EchoesTheAcceptedKeyUpperCased) {
  const struct {
    KeyEvent key;
    Text echo;
  } cases[] = {
      {KeyEvent::character('y'), "Y"},
      {KeyEvent::character('n'), "N"},
      {KeyEvent::character(27), bytes({27})},
      {KeyEvent::extended(89), bytes({0, 89})},     // Shift+F6
      {KeyEvent::extended(0x6E), bytes({0, 'N'})},  // Alt+F7: n upper-cased
  };
  for (const auto& c : cases) {
    SimulatedMachine machine;
    Runtime runtime(machine);
    machine.set_keyboard_handler(&runtime.keyboard);
    machine.press_at(kSecond, KeyEvent::character('a'));
    machine.press_at(2 * kSecond, c.key);
    GameState game;
    runtime.screen.set_colors(15, 3);
    runtime.screen.clear_screen();
    ask_to_play(runtime, game);
    EXPECT_EQ(game.answer, c.echo);
    EXPECT_EQ(machine.row_text(5).substr(62, c.echo.size()), c.echo);
    EXPECT_EQ(machine.row_text(5).substr(62 + c.echo.size()), Text(18 - c.echo.size(), ' '));
    expect_cursor(machine, 6, 1, false, "after the answer");
  }
}

}  // namespace
}  // namespace psr
