/*
 * Feeds key events to a keyboard and checks the texts, flags and exceptions that come back. An
 * event can queue a text, raise the key-down flag or ask for a break, and the three are observed
 * separately: key_waiting looks without taking, read_key takes the oldest text, and a break shows
 * up as a ProgramEnd thrown by a read. The simulated machine supplies the clock that presses are
 * dated by, and GoogleTest builds a fresh pair for each test.
 */
#include "console/keyboard.hpp"

#include <gtest/gtest.h>

#include "support/screens.hpp"

#include "core/program_exit.hpp"
#include "support/simulated_machine.hpp"

namespace psr {
namespace {

using test::bytes;

class KeyboardTest : public ::testing::Test {
 protected:
  // Must stay ahead of the keyboard, which is built from it: members are constructed in this order
  // and destroyed in reverse.
  test::SimulatedMachine machine;
  Keyboard keyboard{machine};
};

TEST_F(KeyboardTest, KeysBecomeKeyTexts) {
  const struct {
    KeyEvent event;
    Text want;
  } cases[] = {
      {KeyEvent::character('a'), "a"},
      {KeyEvent::character(27), bytes({27})},
      {KeyEvent::character(13), bytes({13})},
      {KeyEvent::character(3), bytes({3})},
      {KeyEvent::extended(72), bytes({0, 72})},
      {KeyEvent::extended(133), bytes({0, 133})},
      {{KeyEvent::Kind::Key, 0xE0, 0x48, {}}, bytes({0, 0x48})},  // the separate cursor block
      {KeyEvent::character(0xE0), bytes({0xE0})},                 // alpha, typed as a character
  };
  for (const auto& c : cases) {
    keyboard.on_key_event(c.event);
    EXPECT_TRUE(keyboard.key_waiting());
    EXPECT_EQ(keyboard.read_key(), c.want);
  }
  // Each round took back the one key it put in, so nothing may be left; reading then gives an
  // empty text instead of waiting.
  EXPECT_FALSE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.read_key(), "");
}

TEST_F(KeyboardTest, LookAheadKeepsTheKeyUntilRead) {
  keyboard.on_key_event(KeyEvent::character('p'));
  keyboard.on_key_event(KeyEvent::character('q'));
  // True is -1 here, not 1, and asking twice shows that looking takes nothing.
  EXPECT_EQ(keyboard.key_waiting(), -1);
  EXPECT_EQ(keyboard.key_waiting(), -1);
  EXPECT_EQ(keyboard.read_key(), "p");
  EXPECT_EQ(keyboard.read_key(), "q");
  EXPECT_FALSE(keyboard.key_waiting());
}

TEST_F(KeyboardTest, QueueHoldsFifteenKeysAndDropsFurtherOnes) {
  // Twenty presses, 'a' to 't': the first fifteen, 'a' to 'o', stay and the later five are lost,
  // so a full queue keeps its oldest keys.
  for (int i = 0; i < 20; ++i)
    keyboard.on_key_event(KeyEvent::character(static_cast<std::uint8_t>('a' + i)));
  Text read;
  while (keyboard.key_waiting()) read += keyboard.read_key();
  EXPECT_EQ(read, "abcdefghijklmno");
}

TEST_F(KeyboardTest, EveryPressSetsKeyDownButOnlyKeysQueue) {
  for (const KeyEvent& event :
       {KeyEvent::press_only(), KeyEvent::ctrl_break(), KeyEvent::character('x')}) {
    // Without this the flag left by the event before would satisfy the check.
    keyboard.clear_key_down();
    keyboard.on_key_event(event);
    EXPECT_TRUE(keyboard.key_down());
  }
  EXPECT_TRUE(keyboard.break_requested());
  EXPECT_TRUE(keyboard.key_waiting());
  // The break from the loop goes first: the read throws instead of returning the waiting 'x'.
  EXPECT_THROW(keyboard.read_key(), ProgramEnd);
  EXPECT_FALSE(keyboard.key_waiting()) << "the modifier and the break queued nothing";
}

TEST_F(KeyboardTest, AKeyHandedOverLateCountsWhenItWasPressed) {
  machine.wait_until(1000);
  keyboard.clear_key_down();
  KeyEvent esc = KeyEvent::character(27);
  esc.pressed_at = 999;  // before the flag was cleared: it had raised it then
  keyboard.on_key_event(esc);
  EXPECT_FALSE(keyboard.key_down());
  EXPECT_EQ(keyboard.read_key(), bytes({27})) << "queued all the same";
  // The bound is inclusive: a press at 1000, the very instant of the clearing, counts, while 999
  // did not.
  esc.pressed_at = 1000;
  keyboard.on_key_event(esc);
  EXPECT_TRUE(keyboard.key_down());
}

TEST_F(KeyboardTest, ACharacterMadeOnAltsReleaseIsQueuedWithoutAPress) {
  keyboard.on_key_event(KeyEvent::composed('Y'));
  EXPECT_FALSE(keyboard.key_down());
  EXPECT_EQ(keyboard.read_key(), "Y");
}

TEST_F(KeyboardTest, BreakActsAtTheNextReadOfAWaitingKeyAndDiscardsAll) {
  keyboard.on_key_event(KeyEvent::ctrl_break());
  EXPECT_FALSE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.read_key(), "") << "no key waiting: the break waits too";
  EXPECT_TRUE(keyboard.break_requested());
  keyboard.on_key_event(KeyEvent::character('a'));
  // Two keys, so that the empty queue after the throw shows that the whole queue went and not just
  // the key being read.
  keyboard.on_key_event(KeyEvent::character('b'));
  EXPECT_THROW(keyboard.read_key(), ProgramEnd);
  EXPECT_FALSE(keyboard.break_requested());
  EXPECT_FALSE(keyboard.key_waiting());
}

TEST_F(KeyboardTest, StandardFunctionsQueueNoEnhancedOnlyKey) {
  keyboard.use_standard_functions(true);
  for (int scan : {1,   14,  26,  27,  28,  39,  40,  41,  43,  51,  52,  53,  // Alt+Esc ...
                   133, 134, 135, 136, 137, 138, 139, 140,                     // F11, F12
                   141, 145, 146, 147, 148,                                    // Ctrl+Up ...
                   151, 152, 153, 155, 157, 159, 160, 161, 162, 163, 165,      // Alt+Home ...
                   55,  74,  76,  78,  142, 143, 144, 149, 150, 164, 166}) {   // keypad

    keyboard.clear_key_down();
    keyboard.on_key_event(KeyEvent::extended(static_cast<std::uint8_t>(scan)));
    EXPECT_TRUE(keyboard.key_down()) << "the press is still seen";
    EXPECT_FALSE(keyboard.key_waiting()) << "scan code " << scan;
  }
  for (int scan : {72, 59, 84, 115, 132, 120}) {  // Up, F1, Shift+F1, Ctrl+Left ...
    keyboard.on_key_event(KeyEvent::extended(static_cast<std::uint8_t>(scan)));
    EXPECT_EQ(keyboard.read_key(), bytes({0, scan}));
  }
  // 0x1C is 28, which the first list has refused as an extended code: the filter goes by the kind
  // of event, not by the number alone.
  keyboard.on_key_event(KeyEvent::character(0x1C));  // a character code passes whatever it is
  EXPECT_EQ(keyboard.read_key(), bytes({0x1C}));
}

}  // namespace
}  // namespace psr
