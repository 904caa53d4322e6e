// The whole PC keyboard through the terminal's readers: every key with no modifier, Shift,
// Ctrl and Alt, Num Lock on and off, as a terminal speaking the kitty keyboard protocol
// reports it, and as xterm sends it where it sends the key at all, against the BIOS's
// words.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "machine/terminal/key_decoder.hpp"
#include "support/pc_keyboard.hpp"

namespace psr {
namespace {

using test::Held;
using test::PcKeyboardKey;
using test::PcKeyGroup;

std::vector<KeyEvent> key_events_of(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<DecodedInput> decoded;
  decoder.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, 0, decoded);
  decoder.expire(decoded);
  std::vector<KeyEvent> events;
  for (const DecodedInput& input : decoded) {
    if (input.kind == DecodedInput::Kind::Key) events.push_back(input.key);
  }
  return events;
}

std::string csi(const std::string& rest) {
  return "\x1b[" + rest;
}

// The modifier parameter of xterm and kitty: 1 + Shift 1, Alt 2, Ctrl 4 (+ Num Lock 128,
// which kitty reports and xterm does not).
int modifier_parameter(Held held, bool num_lock) {
  const int bits = held == Held::Shift ? 1 : held == Held::Alt ? 2 : held == Held::Ctrl ? 4 : 0;
  return 1 + bits + (num_lock ? 128 : 0);
}

// The cursor and function keys as xterm sends them, and kitty with them: the letter form
// (CSI 1 ; m letter, SS3 letter plain where `ss3_plain`) or the numbered one (CSI n ; m ~).
struct LegacyForm {
  char letter = 0;
  int number = 0;
  bool ss3_plain = false;
};
std::optional<LegacyForm> legacy_form(const PcKeyboardKey& key, bool kitty) {
  const std::string name = key.name;
  const struct {
    const char* name;
    LegacyForm form;
  } forms[] = {
      {"F1", {'P', 0, true}}, {"F2", {'Q', 0, true}}, {"F3", {'R', 0, true}},
      {"F4", {'S', 0, true}}, {"F5", {0, 15}},        {"F6", {0, 17}},
      {"F7", {0, 18}},        {"F8", {0, 19}},        {"F9", {0, 20}},
      {"F10", {0, 21}},       {"F11", {0, 23}},       {"F12", {0, 24}},
      {"Insert", {0, 2}},     {"Delete", {0, 3}},     {"Page Up", {0, 5}},
      {"Page Down", {0, 6}},  {"Home", {'H'}},        {"End", {'F'}},
      {"Up", {'A'}},          {"Down", {'B'}},        {"Right", {'C'}},
      {"Left", {'D'}},        {"keypad 1", {'F'}},    {"keypad 2", {'B'}},
      {"keypad 3", {0, 6}},   {"keypad 4", {'D'}},    {"keypad 5", {'E'}},
      {"keypad 6", {'C'}},    {"keypad 7", {'H'}},    {"keypad 8", {'A'}},
      {"keypad 9", {0, 5}},   {"keypad 0", {0, 2}},   {"keypad .", {0, 3}},
  };
  for (const auto& f : forms) {
    if (name != f.name) continue;
    LegacyForm form = f.form;
    // kitty sends F3 numbered: CSI R is the cursor position report.
    if (kitty && name == "F3") form = {0, 13};
    if (kitty) form.ss3_plain = false;
    return form;
  }
  return std::nullopt;
}

std::string legacy_sequence(const LegacyForm& form, int modifiers, bool release = false) {
  const std::string event = release ? ":3" : "";
  if (form.letter != 0) {
    if (modifiers == 1 && !release) {
      return (form.ss3_plain ? "\x1bO" : "\x1b[") + std::string(1, form.letter);
    }
    return csi("1;" + std::to_string(modifiers) + event + std::string(1, form.letter));
  }
  if (modifiers == 1 && !release) return csi(std::to_string(form.number) + "~");
  return csi(std::to_string(form.number) + ";" + std::to_string(modifiers) + event + "~");
}

// Whether Num Lock (inverted by Shift) makes the keypad's digit keys digits.
bool keypad_digits(Held held, bool num_lock) {
  return num_lock != (held == Held::Shift);
}

// A press as the kitty protocol reports it under the flags the program pushes (every key
// as an escape code, its text beside it), followed by its release.
std::string kitty_press(const PcKeyboardKey& key, Held held, bool num_lock) {
  const int mods = modifier_parameter(held, num_lock);
  const bool typing = held == Held::None || held == Held::Shift;
  const auto u_form = [&](std::uint32_t number, std::optional<char> text, char shifted = 0) {
    const std::string code = std::to_string(number) +
                             (shifted != 0 ? ":" + std::to_string(int{shifted}) : std::string{});
    const std::string field = ";" + std::to_string(mods);
    return csi(code + field + (text ? ";" + std::to_string(int{*text}) : std::string{}) + "u") +
           csi(code + field + ":3u");
  };
  switch (key.group) {
    case PcKeyGroup::Typewriter:
      if (held == Held::Shift) return u_form(key.kitty, key.shifted, key.shifted);
      return u_form(key.kitty, typing ? std::optional<char>(key.typed) : std::nullopt);
    case PcKeyGroup::Special:
    case PcKeyGroup::Lock:
      return u_form(key.kitty, std::nullopt);
    case PcKeyGroup::KeypadOperator: {
      const char typed = static_cast<char>(key.normal & 0xFF);
      return u_form(key.kitty, typing && typed != '\r' ? std::optional<char>(typed) : std::nullopt);
    }
    case PcKeyGroup::KeypadDigit: {
      if (!keypad_digits(held, num_lock)) return u_form(key.kitty_cursor, std::nullopt);
      const std::string digit = test::outcome_of_word(test::pc_word(key, held, num_lock));
      return u_form(key.kitty, typing ? std::optional<char>(static_cast<char>(std::stoi(digit)))
                                      : std::nullopt);
    }
    case PcKeyGroup::Function:
    case PcKeyGroup::Cursor: {
      const LegacyForm form = *legacy_form(key, true);
      return legacy_sequence(form, mods) + legacy_sequence(form, mods, true);
    }
  }
  return "";
}

TEST(PcKeyboardKitty, EveryKeyWithEveryModifierGivesTheBiosCodes) {
  for (const PcKeyboardKey& key : test::pc_keyboard()) {
    for (const Held held : test::kEveryHeld) {
      for (const bool num_lock : {false, true}) {
        const std::string bytes = kitty_press(key, held, num_lock);
        SCOPED_TRACE(std::string(test::held_name(held)) + key.name +
                     (num_lock ? ", Num Lock on: " : ", Num Lock off: ") + bytes.substr(1));
        EXPECT_EQ(test::outcome_of_events(key_events_of(bytes)),
                  test::outcome_of_word(test::pc_word(key, held, num_lock)));
      }
    }
  }
}

// What xterm sends for a key, where it sends something that tells the PC's key: nothing
// for Scroll Lock and Pause, for Ctrl and Alt on the keypad's digits and operators (Alt
// there types a character by its number on the PC, which needs Alt's release), and for
// the Ctrl keys it sends as another key's byte (Ctrl+Enter as Enter, Ctrl+Space as Ctrl+2,
// Ctrl with a digit as the digit).
std::optional<std::string> xterm_sends(const PcKeyboardKey& key, Held held, bool num_lock) {
  const int mods = modifier_parameter(held, false);
  switch (key.group) {
    case PcKeyGroup::Typewriter: {
      if (held == Held::None) return std::string(1, key.typed);
      if (held == Held::Shift) return std::string(1, key.shifted);
      if (held == Held::Alt) return "\x1b" + std::string(1, key.typed);
      if (key.typed >= 'a' && key.typed <= 'z') return std::string(1, key.typed & 0x1F);
      const std::string controls = "2[]\\6-";
      const std::string bytes = std::string("\x00\x1b\x1d\x1c\x1e\x1f", 6);
      const std::size_t at = controls.find(key.typed);
      if (at == std::string::npos) return std::nullopt;
      return std::string(1, bytes[at]);
    }
    case PcKeyGroup::Special: {
      const std::string name = key.name;
      const char byte = name == "Esc"     ? '\x1b'
                        : name == "Enter" ? '\r'
                        : name == "Tab"   ? '\t'
                                          : '\x7f';
      if (held == Held::Alt) return "\x1b" + std::string(1, byte);
      if (held == Held::Shift && name == "Tab") return csi("Z");
      if (held == Held::Ctrl && name != "Esc") return std::nullopt;
      return std::string(1, byte);
    }
    case PcKeyGroup::Function:
    case PcKeyGroup::Cursor:
      return legacy_sequence(*legacy_form(key, false), mods);
    case PcKeyGroup::KeypadDigit:
      if (held == Held::Alt) return std::nullopt;
      if (keypad_digits(held, num_lock)) {
        if (held == Held::Ctrl) return std::nullopt;
        const std::string digit = test::outcome_of_word(test::pc_word(key, held, num_lock));
        return std::string(1, static_cast<char>(std::stoi(digit)));
      }
      return legacy_sequence(*legacy_form(key, false), mods);
    case PcKeyGroup::KeypadOperator:
      if (held == Held::Ctrl || held == Held::Alt) return std::nullopt;
      return std::string(1, static_cast<char>(key.normal & 0xFF));
    case PcKeyGroup::Lock:
      return std::nullopt;
  }
  return std::nullopt;
}

TEST(PcKeyboardXterm, EveryKeyXtermSendsGivesTheBiosCodes) {
  int sent = 0;
  for (const PcKeyboardKey& key : test::pc_keyboard()) {
    for (const Held held : test::kEveryHeld) {
      for (const bool num_lock : {false, true}) {
        const std::optional<std::string> bytes = xterm_sends(key, held, num_lock);
        if (!bytes) continue;
        ++sent;
        SCOPED_TRACE(std::string(test::held_name(held)) + key.name +
                     (num_lock ? ", Num Lock on" : ", Num Lock off"));
        EXPECT_EQ(test::outcome_of_events(key_events_of(*bytes)),
                  test::outcome_of_word(test::pc_word(key, held, num_lock)));
      }
    }
  }
  EXPECT_GT(sent, 0);
}

// Keypad digits typed with Alt held, as kitty reports each press and release: the
// character of their number, modulo 256, when Alt is let go.
TEST(PcKeyboardKitty, AltWithKeypadDigitsTypesACharacterByItsNumber) {
  const std::string alt_down = csi("57443;3u");
  const std::string alt_up = csi("57443;1:3u");
  const auto digit = [](std::uint32_t number) {
    return csi(std::to_string(number) + ";3u") + csi(std::to_string(number) + ";3:3u");
  };
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> want;
  } cases[] = {
      {"8, 9: Y", alt_down + digit(57407) + digit(57408) + alt_up, {"89"}},
      {"Num Lock off: KP_UP, KP_PAGE_UP", alt_down + digit(57419) + digit(57421) + alt_up, {"89"}},
      {"right Alt", csi("57449;3u") + digit(57405) + digit(57404) + csi("57449;1:3u"), {"65"}},
      {"300 is 44", alt_down + digit(57402) + digit(57399) + digit(57399) + alt_up, {"44"}},
      {"256 is 0: nothing", alt_down + digit(57401) + digit(57404) + digit(57405) + alt_up, {}},
      {"another key starts again",
       alt_down + digit(57405) + csi("97;3u") + digit(57404) + alt_up,
       {"(0,30)", "5"}},
      {"so does the keypad's point",
       alt_down + digit(57407) + digit(57426) + digit(57408) + alt_up,
       {"9"}},
      {"Alt alone types nothing", alt_down + alt_up, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> outcomes;
    for (const KeyEvent& event : key_events_of(c.bytes)) {
      if (event.kind != KeyEvent::Kind::PressOnly)
        outcomes.push_back(test::outcome_of_events({event}));
    }
    EXPECT_EQ(outcomes, c.want);
  }
}

}  // namespace
}  // namespace psr
