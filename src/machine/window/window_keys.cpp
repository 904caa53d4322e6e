#include "machine/window/window_keys.hpp"

#include <algorithm>
#include <iterator>

#include "machine/pc/cp437.hpp"
#include "machine/pc/key_table.hpp"
#include "machine/utf8.hpp"

namespace psr {
namespace {

using keys::PcKey;

enum class Role : std::uint8_t {
  Typewriter,  // its character from the layout; Ctrl and Alt codes by its letter
  Special,     // its codes from the BIOS table
  Keypad,      // as Special, by Num Lock: `key` with it on, `cursor_key` with it off
  Modifier,    // only tells the PC that a key went down
};

struct KeyRow {
  SDL_Scancode scancode;
  Role role;
  // The key's scan code, given with its character (the enhanced keyboard's keypad Enter
  // and / give 0xE0 there).
  std::uint8_t scan_code;
  char letter = 0;  // typewriter keys: the character of this place on a US keyboard
  PcKey key = PcKey::ModifierKey;
  PcKey cursor_key = PcKey::ModifierKey;
};

constexpr KeyRow type(SDL_Scancode scancode, char letter, std::uint8_t scan) {
  return {scancode, Role::Typewriter, scan, letter};
}
constexpr KeyRow special(SDL_Scancode scancode, PcKey key, std::uint8_t scan) {
  return {scancode, Role::Special, scan, 0, key};
}
constexpr KeyRow keypad(SDL_Scancode scancode, PcKey key, PcKey cursor_key, std::uint8_t scan) {
  return {scancode, Role::Keypad, scan, 0, key, cursor_key};
}
constexpr KeyRow modifier(SDL_Scancode scancode) {
  return {scancode, Role::Modifier, 0};
}

// Every key of the PC's enhanced keyboard by its place, with the PC/AT scan code of that
// place (hexadecimal, as the BIOS tables give them). The ISO keyboard's extra key beside
// the left Shift has no Ctrl or Alt code on the PC.
// clang-format off
constexpr KeyRow kKeys[] = {
    type(SDL_SCANCODE_GRAVE, '`', 0x29),         type(SDL_SCANCODE_1, '1', 0x02),
    type(SDL_SCANCODE_2, '2', 0x03),             type(SDL_SCANCODE_3, '3', 0x04),
    type(SDL_SCANCODE_4, '4', 0x05),             type(SDL_SCANCODE_5, '5', 0x06),
    type(SDL_SCANCODE_6, '6', 0x07),             type(SDL_SCANCODE_7, '7', 0x08),
    type(SDL_SCANCODE_8, '8', 0x09),             type(SDL_SCANCODE_9, '9', 0x0A),
    type(SDL_SCANCODE_0, '0', 0x0B),             type(SDL_SCANCODE_MINUS, '-', 0x0C),
    type(SDL_SCANCODE_EQUALS, '=', 0x0D),
    type(SDL_SCANCODE_Q, 'q', 0x10),             type(SDL_SCANCODE_W, 'w', 0x11),
    type(SDL_SCANCODE_E, 'e', 0x12),             type(SDL_SCANCODE_R, 'r', 0x13),
    type(SDL_SCANCODE_T, 't', 0x14),             type(SDL_SCANCODE_Y, 'y', 0x15),
    type(SDL_SCANCODE_U, 'u', 0x16),             type(SDL_SCANCODE_I, 'i', 0x17),
    type(SDL_SCANCODE_O, 'o', 0x18),             type(SDL_SCANCODE_P, 'p', 0x19),
    type(SDL_SCANCODE_LEFTBRACKET, '[', 0x1A),   type(SDL_SCANCODE_RIGHTBRACKET, ']', 0x1B),
    type(SDL_SCANCODE_A, 'a', 0x1E),             type(SDL_SCANCODE_S, 's', 0x1F),
    type(SDL_SCANCODE_D, 'd', 0x20),             type(SDL_SCANCODE_F, 'f', 0x21),
    type(SDL_SCANCODE_G, 'g', 0x22),             type(SDL_SCANCODE_H, 'h', 0x23),
    type(SDL_SCANCODE_J, 'j', 0x24),             type(SDL_SCANCODE_K, 'k', 0x25),
    type(SDL_SCANCODE_L, 'l', 0x26),             type(SDL_SCANCODE_SEMICOLON, ';', 0x27),
    type(SDL_SCANCODE_APOSTROPHE, '\'', 0x28),   type(SDL_SCANCODE_BACKSLASH, '\\', 0x2B),
    type(SDL_SCANCODE_NONUSHASH, '\\', 0x2B),
    type(SDL_SCANCODE_NONUSBACKSLASH, 0, 0x56),
    type(SDL_SCANCODE_Z, 'z', 0x2C),             type(SDL_SCANCODE_X, 'x', 0x2D),
    type(SDL_SCANCODE_C, 'c', 0x2E),             type(SDL_SCANCODE_V, 'v', 0x2F),
    type(SDL_SCANCODE_B, 'b', 0x30),             type(SDL_SCANCODE_N, 'n', 0x31),
    type(SDL_SCANCODE_M, 'm', 0x32),             type(SDL_SCANCODE_COMMA, ',', 0x33),
    type(SDL_SCANCODE_PERIOD, '.', 0x34),        type(SDL_SCANCODE_SLASH, '/', 0x35),
    type(SDL_SCANCODE_SPACE, ' ', 0x39),

    special(SDL_SCANCODE_ESCAPE, PcKey::Escape, 0x01),
    special(SDL_SCANCODE_BACKSPACE, PcKey::Backspace, 0x0E),
    special(SDL_SCANCODE_TAB, PcKey::Tab, 0x0F),
    special(SDL_SCANCODE_RETURN, PcKey::Enter, 0x1C),
    special(SDL_SCANCODE_F1, PcKey::F1, 0x3B),   special(SDL_SCANCODE_F2, PcKey::F2, 0x3C),
    special(SDL_SCANCODE_F3, PcKey::F3, 0x3D),   special(SDL_SCANCODE_F4, PcKey::F4, 0x3E),
    special(SDL_SCANCODE_F5, PcKey::F5, 0x3F),   special(SDL_SCANCODE_F6, PcKey::F6, 0x40),
    special(SDL_SCANCODE_F7, PcKey::F7, 0x41),   special(SDL_SCANCODE_F8, PcKey::F8, 0x42),
    special(SDL_SCANCODE_F9, PcKey::F9, 0x43),   special(SDL_SCANCODE_F10, PcKey::F10, 0x44),
    special(SDL_SCANCODE_F11, PcKey::F11, 0x57), special(SDL_SCANCODE_F12, PcKey::F12, 0x58),
    special(SDL_SCANCODE_INSERT, PcKey::Insert, 0x52),
    special(SDL_SCANCODE_DELETE, PcKey::Delete, 0x53),
    special(SDL_SCANCODE_HOME, PcKey::Home, 0x47),
    special(SDL_SCANCODE_END, PcKey::End, 0x4F),
    special(SDL_SCANCODE_PAGEUP, PcKey::PageUp, 0x49),
    special(SDL_SCANCODE_PAGEDOWN, PcKey::PageDown, 0x51),
    special(SDL_SCANCODE_UP, PcKey::Up, 0x48),   special(SDL_SCANCODE_DOWN, PcKey::Down, 0x50),
    special(SDL_SCANCODE_LEFT, PcKey::Left, 0x4B),
    special(SDL_SCANCODE_RIGHT, PcKey::Right, 0x4D),
    special(SDL_SCANCODE_SCROLLLOCK, PcKey::ScrollLock, 0x46),
    special(SDL_SCANCODE_PAUSE, PcKey::Pause, 0x45),

    keypad(SDL_SCANCODE_KP_0, PcKey::Keypad0, PcKey::Insert, 0x52),
    keypad(SDL_SCANCODE_KP_1, PcKey::Keypad1, PcKey::End, 0x4F),
    keypad(SDL_SCANCODE_KP_2, PcKey::Keypad2, PcKey::Down, 0x50),
    keypad(SDL_SCANCODE_KP_3, PcKey::Keypad3, PcKey::PageDown, 0x51),
    keypad(SDL_SCANCODE_KP_4, PcKey::Keypad4, PcKey::Left, 0x4B),
    keypad(SDL_SCANCODE_KP_5, PcKey::Keypad5, PcKey::KeypadBegin, 0x4C),
    keypad(SDL_SCANCODE_KP_6, PcKey::Keypad6, PcKey::Right, 0x4D),
    keypad(SDL_SCANCODE_KP_7, PcKey::Keypad7, PcKey::Home, 0x47),
    keypad(SDL_SCANCODE_KP_8, PcKey::Keypad8, PcKey::Up, 0x48),
    keypad(SDL_SCANCODE_KP_9, PcKey::Keypad9, PcKey::PageUp, 0x49),
    keypad(SDL_SCANCODE_KP_PERIOD, PcKey::KeypadPoint, PcKey::Delete, 0x53),
    special(SDL_SCANCODE_KP_DIVIDE, PcKey::KeypadSlash, 0xE0),
    special(SDL_SCANCODE_KP_MULTIPLY, PcKey::KeypadStar, 0x37),
    special(SDL_SCANCODE_KP_MINUS, PcKey::KeypadMinus, 0x4A),
    special(SDL_SCANCODE_KP_PLUS, PcKey::KeypadPlus, 0x4E),
    special(SDL_SCANCODE_KP_ENTER, PcKey::KeypadEnter, 0xE0),
    special(SDL_SCANCODE_KP_EQUALS, PcKey::KeypadEqual, 0),
    special(SDL_SCANCODE_KP_COMMA, PcKey::KeypadComma, 0),

    modifier(SDL_SCANCODE_LSHIFT), modifier(SDL_SCANCODE_RSHIFT),
    modifier(SDL_SCANCODE_LCTRL),  modifier(SDL_SCANCODE_RCTRL),
    modifier(SDL_SCANCODE_LALT),   modifier(SDL_SCANCODE_RALT),
    modifier(SDL_SCANCODE_LGUI),   modifier(SDL_SCANCODE_RGUI),
    modifier(SDL_SCANCODE_CAPSLOCK), modifier(SDL_SCANCODE_NUMLOCKCLEAR),
    modifier(SDL_SCANCODE_PRINTSCREEN), modifier(SDL_SCANCODE_APPLICATION),
    modifier(SDL_SCANCODE_MODE),
};
// clang-format on

const KeyRow* find_key(SDL_Scancode scancode) {
  const KeyRow* row = std::find_if(std::begin(kKeys), std::end(kKeys),
                                   [scancode](const KeyRow& r) { return r.scancode == scancode; });
  return row == std::end(kKeys) ? nullptr : row;
}

bool held(std::uint16_t modifiers, SDL_Keymod bits) {
  return (modifiers & bits) != 0;
}

keys::Modifiers pc_modifiers(std::uint16_t modifiers) {
  keys::Modifiers mods = 0;
  if (held(modifiers, KMOD_SHIFT)) mods |= keys::kShift;
  if (held(modifiers, KMOD_CTRL)) mods |= keys::kCtrl;
  if (held(modifiers, KMOD_ALT)) mods |= keys::kAlt;
  if (held(modifiers, KMOD_CAPS)) mods |= keys::kCapsLock;
  return mods;
}

// A code of the BIOS table as the event the keyboard sees. A key that exists on the PC
// but has no code under these modifiers still went down.
KeyEvent event_of(keys::PcCode code, std::uint8_t scan_code) {
  switch (code.kind) {
    case keys::PcCode::Kind::Key:
      if (code.char_code != 0 && code.scan_code == 0)
        return {KeyEvent::Kind::Key, code.char_code, scan_code, {}};
      return {KeyEvent::Kind::Key, code.char_code, code.scan_code, {}};
    case keys::PcCode::Kind::Break:
      return KeyEvent::ctrl_break();
    case keys::PcCode::Kind::PressOnly:
      break;
  }
  return KeyEvent::press_only();
}

// The letter whose Ctrl and Alt codes a typewriter key gives: the one the layout puts
// there when the BIOS table knows it, else the US keyboard's.
std::optional<keys::TypewriterCodes> typewriter_codes_of(const KeyRow& row, SDL_Keycode keycode) {
  if (keycode > 0 && keycode < 128) {
    if (auto codes = keys::typewriter_codes(static_cast<char32_t>(keycode))) return codes;
  }
  if (row.letter == 0) return std::nullopt;
  return keys::typewriter_codes(static_cast<char32_t>(row.letter));
}

char32_t lower_case(char32_t code_point) {
  return code_point >= U'A' && code_point <= U'Z' ? code_point + (U'a' - U'A') : code_point;
}

}  // namespace

void WindowKeys::key_down(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers,
                          std::vector<KeyEvent>& out) {
  flush(out);
  drop_text_ = true;
  const KeyRow* row = find_key(scancode);
  if (row == nullptr) return;  // not a key of the PC's keyboard
  const keys::Modifiers mods = pc_modifiers(modifiers);
  if (row->role == Role::Keypad && held(modifiers, KMOD_ALT)) {
    // Alt is looked at before Num Lock: the digit of the key's place, whichever key Num
    // Lock makes of it; the keypad's . is no digit and has no Alt code.
    if (const std::optional<std::uint8_t> digit = keys::keypad_digit(row->key)) {
      alt_keypad_.digit(*digit);
    } else {
      alt_keypad_.other_key();
    }
    out.push_back(KeyEvent::press_only());
    return;
  }
  if (row->role != Role::Modifier) alt_keypad_.other_key();
  switch (row->role) {
    case Role::Modifier:
      out.push_back(KeyEvent::press_only());
      return;
    case Role::Special:
      out.push_back(event_of(keys::pc_code(row->key, mods), row->scan_code));
      return;
    case Role::Keypad: {
      const bool digits = held(modifiers, KMOD_NUM) != held(modifiers, KMOD_SHIFT);
      // Shift has done its work in choosing digits or cursor keys.
      const keys::Modifiers rest = static_cast<keys::Modifiers>(mods & ~keys::kShift);
      out.push_back(
          event_of(keys::pc_code(digits ? row->key : row->cursor_key, rest), row->scan_code));
      return;
    }
    case Role::Typewriter:
      break;
  }
  const std::optional<keys::TypewriterCodes> codes = typewriter_codes_of(*row, keycode);
  const bool left_alt = held(modifiers, KMOD_LALT);
  const bool right_alt = held(modifiers, static_cast<SDL_Keymod>(KMOD_RALT | KMOD_MODE));
  const bool ctrl = held(modifiers, KMOD_CTRL);
  const KeyEvent alt_event = codes ? event_of(codes->alt, row->scan_code) : KeyEvent::press_only();
  if (left_alt || (right_alt && ctrl)) {
    out.push_back(alt_event);
    return;
  }
  if (ctrl) {
    // Ctrl+\ stands for Ctrl+Break, which is Ctrl without Shift.
    const bool shift_break =
        codes && codes->ctrl.kind == keys::PcCode::Kind::Break && held(modifiers, KMOD_SHIFT);
    out.push_back(codes && !shift_break ? event_of(codes->ctrl, row->scan_code)
                                        : KeyEvent::press_only());
    return;
  }
  drop_text_ = false;
  const char32_t alt_letter =
      keycode > 0 && keycode < 0x110000 ? static_cast<char32_t>(keycode) : 0;
  awaiting_ = AwaitingText{row->scan_code, right_alt ? alt_event : KeyEvent::press_only(),
                           right_alt ? lower_case(alt_letter) : char32_t{0}};
}

void WindowKeys::key_up(SDL_Scancode scancode, std::vector<KeyEvent>& out) {
  if (scancode != SDL_SCANCODE_LALT && scancode != SDL_SCANCODE_RALT) return;
  if (const std::optional<KeyEvent> typed = alt_keypad_.alt_released()) {
    flush(out);
    out.push_back(*typed);
  }
}

void WindowKeys::text(std::string_view utf8, std::vector<KeyEvent>& out) {
  for (const char32_t code_point : utf8_code_points(utf8)) {
    if (awaiting_) {
      const AwaitingText key = *awaiting_;
      awaiting_.reset();
      if (key.alt_letter != 0 && lower_case(code_point) == key.alt_letter) {
        out.push_back(key.without_text);  // right Alt that types nothing of its own: Alt
      } else if (const std::optional<std::uint8_t> byte = unicode_to_cp437(code_point)) {
        out.push_back({KeyEvent::Kind::Key, *byte, key.scan_code, {}});
      } else {
        out.push_back(KeyEvent::press_only());
      }
      continue;
    }
    if (drop_text_) continue;
    // Text with no key of its own (a composed character, an input method): the
    // characters alone, as a terminal gives them.
    if (const std::optional<std::uint8_t> byte = unicode_to_cp437(code_point)) {
      out.push_back(KeyEvent::character(*byte));
    }
  }
  drop_text_ = false;
}

void WindowKeys::flush(std::vector<KeyEvent>& out) {
  if (!awaiting_) return;
  out.push_back(awaiting_->without_text);
  awaiting_.reset();
}

}  // namespace psr
