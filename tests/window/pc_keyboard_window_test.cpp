// The whole PC keyboard through the window's reader: every key by its place, with no
// modifier, Shift, Ctrl and Alt, Num Lock on and off, against the BIOS's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/window/window_keys.hpp"
#include "support/pc_keyboard.hpp"

namespace psr {
namespace {

using test::Held;
using test::PcKeyboardKey;
using test::PcKeyGroup;

std::uint16_t sdl_modifiers(Held held, bool num_lock) {
  std::uint16_t mods = num_lock ? KMOD_NUM : KMOD_NONE;
  switch (held) {
    case Held::None:
      break;
    case Held::Shift:
      mods |= KMOD_LSHIFT;
      break;
    case Held::Ctrl:
      mods |= KMOD_LCTRL;
      break;
    case Held::Alt:
      mods |= KMOD_LALT;
      break;
  }
  return mods;
}

// The text SDL adds to the key-down, as a US layout types it.
std::string typed_text(const PcKeyboardKey& key, Held held, bool num_lock) {
  if (held == Held::Ctrl || held == Held::Alt) return "";
  switch (key.group) {
    case PcKeyGroup::Typewriter:
      return std::string(1, held == Held::Shift ? key.shifted : key.typed);
    case PcKeyGroup::KeypadDigit:
      if (num_lock != (held == Held::Shift)) {
        const std::string word = test::outcome_of_word(test::pc_word(key, held, num_lock));
        return std::string(1, static_cast<char>(std::stoi(word)));
      }
      return "";
    case PcKeyGroup::KeypadOperator:
      return key.usage == 88 ? "" : std::string(1, static_cast<char>(key.normal & 0xFF));
    default:
      return "";
  }
}

std::vector<KeyEvent> press(const PcKeyboardKey& key, Held held, bool num_lock) {
  WindowKeys keys;
  std::vector<KeyEvent> out;
  const SDL_Keycode keycode = key.typed != 0 ? static_cast<SDL_Keycode>(key.typed) : SDLK_UNKNOWN;
  keys.key_down(static_cast<SDL_Scancode>(key.usage), keycode, sdl_modifiers(held, num_lock), out);
  const std::string text = typed_text(key, held, num_lock);
  if (!text.empty()) keys.text(text, out);
  keys.flush(out);
  return out;
}

TEST(PcKeyboardWindow, EveryKeyWithEveryModifierGivesTheBiosCodes) {
  for (const PcKeyboardKey& key : test::pc_keyboard()) {
    for (const Held held : test::kEveryHeld) {
      for (const bool num_lock : {false, true}) {
        SCOPED_TRACE(std::string(test::held_name(held)) + key.name +
                     (num_lock ? ", Num Lock on" : ", Num Lock off"));
        EXPECT_EQ(test::outcome_of_events(press(key, held, num_lock)),
                  test::outcome_of_word(test::pc_word(key, held, num_lock)));
      }
    }
  }
}

// Ctrl is looked at before Num Lock and Shift: Ctrl+Shift with a keypad key is its Ctrl
// code too, whichever of digits or cursor keys Num Lock and Shift would make of it.
TEST(PcKeyboardWindow, CtrlShiftWithTheKeypadGivesItsCtrlCode) {
  for (const PcKeyboardKey& key : test::pc_keyboard()) {
    if (key.group != PcKeyGroup::KeypadDigit) continue;
    for (const bool num_lock : {false, true}) {
      SCOPED_TRACE(std::string("Ctrl+Shift+") + key.name + (num_lock ? ", Num Lock on" : ""));
      WindowKeys keys;
      std::vector<KeyEvent> out;
      keys.key_down(static_cast<SDL_Scancode>(key.usage), SDLK_UNKNOWN,
                    KMOD_LCTRL | KMOD_LSHIFT | (num_lock ? KMOD_NUM : KMOD_NONE), out);
      keys.flush(out);
      EXPECT_EQ(test::outcome_of_events(out), test::outcome_of_word(key.ctrl));
    }
  }
}

// Keypad digits typed with Alt held make the character of their number, modulo 256, with
// scan code 0, when Alt is let go; every press before that is only a press.
TEST(PcKeyboardWindow, AltWithKeypadDigitsTypesACharacterByItsNumber) {
  const auto digit_key = [](int digit) {
    return static_cast<SDL_Scancode>(digit == 0 ? SDL_SCANCODE_KP_0
                                                : SDL_SCANCODE_KP_1 + digit - 1);
  };
  const struct {
    const char* name;
    std::vector<int> digits;  // -1: the A key between them, -2: the keypad's .
    bool num_lock;
    SDL_Scancode alt;
    std::vector<std::string> want;  // the outcomes after the presses, Alt let go
  } cases[] = {
      {"8, 9: Y", {8, 9}, true, SDL_SCANCODE_LALT, {"89"}},
      {"Num Lock off as on", {8, 9}, false, SDL_SCANCODE_LALT, {"89"}},
      {"right Alt as left", {6, 5}, true, SDL_SCANCODE_RALT, {"65"}},
      {"300 is 44 modulo 256", {3, 0, 0}, true, SDL_SCANCODE_LALT, {"44"}},
      {"256 is 0: nothing", {2, 5, 6}, true, SDL_SCANCODE_LALT, {}},
      {"another key starts the number again", {6, -1, 5}, true, SDL_SCANCODE_LALT, {"(0,30)", "5"}},
      {"so does the keypad's .", {8, -2, 9}, true, SDL_SCANCODE_LALT, {"9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowKeys keys;
    std::vector<KeyEvent> out;
    const std::uint16_t alt =
        (c.alt == SDL_SCANCODE_LALT ? KMOD_LALT : KMOD_RALT) | (c.num_lock ? KMOD_NUM : KMOD_NONE);
    keys.key_down(c.alt, SDLK_LALT, alt, out);
    for (const int digit : c.digits) {
      if (digit == -1) {
        keys.key_down(SDL_SCANCODE_A, SDLK_a, alt, out);
      } else if (digit == -2) {
        keys.key_down(SDL_SCANCODE_KP_PERIOD, SDLK_UNKNOWN, alt, out);
      } else {
        keys.key_down(digit_key(digit), SDLK_UNKNOWN, alt, out);
      }
    }
    keys.flush(out);
    std::vector<std::string> outcomes;
    for (const KeyEvent& event : out) {
      if (event.kind != KeyEvent::Kind::PressOnly)
        outcomes.push_back(test::outcome_of_events({event}));
    }
    EXPECT_EQ(out.size(), c.digits.size() + 1) << "every press seen";
    out.clear();
    keys.key_up(c.alt, out);
    for (const KeyEvent& event : out) outcomes.push_back(test::outcome_of_events({event}));
    EXPECT_EQ(outcomes, c.want);
  }
}

}  // namespace
}  // namespace psr
