// Whole-game stories on the simulated machine: given these keys at these instants, the
// player sees these screens.
#include <gtest/gtest.h>

#include "frame/program.hpp"
#include "game/game_steps.hpp"
#include "support/plain_facts.hpp"
#include "support/screens.hpp"
#include "support/simulated_machine.hpp"

namespace psr {
namespace {

using test::at_column;
using test::bytes;
using test::expect_screen;
using test::Screen;
using test::SimulatedMachine;

const Screen& kTitle = test::kTitleScreen;
const Screen& kMenu = test::kMenuScreen;
const Screen& kFarewell = test::kFarewellScreen;

constexpr Cycles kSecond = kCyclesPerSecond;
// The opening tune after a "Y" at one second has sounded by then.
constexpr Cycles kAfterTune = 4 * kSecond;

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
  machine.press_at(3 * kSecond, KeyEvent::press_only());
  machine.press_at(4 * kSecond, KeyEvent::character('n'));
  for (Cycles at : {Cycles{0}, 1 * kSecond + 1, 2 * kSecond + 1, 3 * kSecond + 1}) {
    machine.look_at(at, [&] {
      expect_screen(machine, kTitle, "the title question");
      expect_cursor(machine, 5, 63, true, "the cursor waits after the question");
    });
  }
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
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
    shown[0].second += "Y";
    shown.push_back({11, "       ... Press a Key to Play"});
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
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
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
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
  expect_screen(machine, kFarewell, "the farewell");
  EXPECT_EQ(machine.pending_key_events(), 0u);
}

// Only the one-byte "Y" plays. Shift+F6 is the text (0, 'Y'): its 'Y' gets it accepted
// and echoed, but it is not "Y", so the farewell follows with no tune.
TEST(GameFlow, ATwoByteAnswerHoldingYSaysGoodbyeWithoutTheTune) {
  SimulatedMachine machine;
  machine.press_at(1 * kSecond, KeyEvent::extended('Y'));  // Shift+F6
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
  expect_screen(machine, kFarewell, "the farewell");
  EXPECT_TRUE(machine.tone_changes().empty());
  EXPECT_LT(machine.now(), 1 * kSecond + kSecond / 10) << "no tune was waited for";
}

TEST(GameFlow, AModifierAloneEndsThePressAKeyWait) {
  SimulatedMachine machine;
  machine.type_at(1 * kSecond, "y");
  machine.press_at(kAfterTune, KeyEvent::press_only());
  machine.look_at(kAfterTune + kSecond, [&] { expect_screen(machine, kMenu, "the menu"); });
  machine.type_at(kAfterTune + 2 * kSecond, "q");
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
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
    EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
    expect_screen(machine, at_menu ? kMenu : kTitle, "no farewell after a break");
    EXPECT_EQ(machine.give_backs(), 1);
  }
}

TEST(GameFlow, CtrlCIsAnOrdinaryRefusedKey) {
  SimulatedMachine machine;
  machine.press_at(1 * kSecond, KeyEvent::character(3));
  machine.look_at(2 * kSecond, [&] { expect_cursor(machine, 5, 63, true, "still asking"); });
  machine.type_at(3 * kSecond, "n");
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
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
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
  expect_screen(machine, kFarewell, "the farewell");
}

// The first tone tick at which "Press a Key to Play" shows after a "Y" at one second: the
// opening tune has nearly ended and the wait for a key has begun.
Cycles press_a_key_shown_at() {
  SimulatedMachine machine;
  machine.type_at(1 * kSecond, "y");
  Cycles shown_at = 0;
  for (Cycles at = 1 * kSecond; at < kAfterTune; at += kCyclesPerToneTick) {
    machine.look_at(at, [&machine, &shown_at, at] {
      if (shown_at == 0 && machine.row_text(11).starts_with("       ... Press a Key")) {
        shown_at = at;
      }
    });
  }
  machine.type_at(kAfterTune, "xq");
  start_program(machine, test::plain_facts());
  return shown_at;
}

// An Esc from a terminal is told from the start of a sequence only 50 ms after its byte
// came. Pressed in the last moments of the tune, it came before the wait for a key began,
// as on the PC: that wait goes on until the next key, and the Esc is the key read then.
TEST(GameFlow, AnEscPressedAsTheTuneEndsButToldLaterDoesNotEndTheWaitForAKey) {
  const Cycles shown_at = press_a_key_shown_at();
  ASSERT_GT(shown_at, 1 * kSecond);
  const Cycles pressed = shown_at - kCyclesPerToneTick;  // the tune still playing
  const Cycles told = pressed + kSecond / 20;
  SimulatedMachine machine;
  machine.type_at(1 * kSecond, "y");
  machine.press_decided_at(pressed, told, KeyEvent::character(27));
  machine.look_at(told + kSecond, [&] {
    EXPECT_EQ(machine.row_text(11).substr(0, 30), "       ... Press a Key to Play");
  });
  // This press ends the wait; the key read after it is the Esc, so "x" waits for the
  // menu, which refuses it.
  machine.type_at(told + 2 * kSecond, "x");
  machine.look_at(told + 3 * kSecond, [&] { expect_screen(machine, kMenu, "the menu"); });
  machine.type_at(told + 4 * kSecond, "q");
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
  expect_screen(machine, kFarewell, "the farewell");
}

TEST(GameFlow, CtrlBreakDuringPressAKeyEndsAtTheMenusFirstPrint) {
  SimulatedMachine machine;
  machine.type_at(1 * kSecond, "y");
  machine.press_at(kAfterTune, KeyEvent::ctrl_break());
  EXPECT_EQ(start_program(machine, test::plain_facts()), 0);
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
