#include "machine/text_mode/key_places.hpp"

#include <algorithm>
#include <iterator>

#include "machine/pc/cp437.hpp"
#include "machine/pc/key_table.hpp"
#include "machine/utf8.hpp"

namespace psr {
namespace {

using keys::PcKey;

constexpr KeyUsage kLeftAltUsage = 226;
constexpr KeyUsage kRightAltUsage = 230;

enum class Role : std::uint8_t {
  Typewriter,  // its character from the layout; Ctrl and Alt codes by its letter
  Special,     // its codes from the BIOS table
  Keypad,      // as Special, by Num Lock: `key` with it on, `cursor_key` with it off
  Modifier,    // only tells the PC that a key went down
};

struct KeyRow {
  KeyUsage usage;
  Role role;
  // The key's scan code, given with its character (the enhanced keyboard's keypad Enter
  // and / give 0xE0 there).
  std::uint8_t scan_code;
  char letter = 0;  // typewriter keys: the character of this place on a US keyboard
  PcKey key = PcKey::ModifierKey;
  PcKey cursor_key = PcKey::ModifierKey;
};

constexpr KeyRow type(KeyUsage usage, char letter, std::uint8_t scan) {
  return {usage, Role::Typewriter, scan, letter};
}
constexpr KeyRow special(KeyUsage usage, PcKey key, std::uint8_t scan) {
  return {usage, Role::Special, scan, 0, key};
}
constexpr KeyRow keypad(KeyUsage usage, PcKey key, PcKey cursor_key, std::uint8_t scan) {
  return {usage, Role::Keypad, scan, 0, key, cursor_key};
}
constexpr KeyRow modifier(KeyUsage usage) {
  return {usage, Role::Modifier, 0};
}

// Every key of the PC's enhanced keyboard by its place (its USB HID usage, decimal), with
// the PC/AT scan code of that place (hexadecimal, as the BIOS tables give them). The ISO keyboard's
// extra key beside the left Shift has no Ctrl or Alt code on the PC.
// clang-format off
constexpr KeyRow kKeys[] = {
    type(53, '`', 0x29),   type(30, '1', 0x02),
    type(31, '2', 0x03),   type(32, '3', 0x04),
    type(33, '4', 0x05),   type(34, '5', 0x06),
    type(35, '6', 0x07),   type(36, '7', 0x08),
    type(37, '8', 0x09),   type(38, '9', 0x0A),
    type(39, '0', 0x0B),   type(45, '-', 0x0C),
    type(46, '=', 0x0D),
    type(20, 'q', 0x10),   type(26, 'w', 0x11),
    type(8, 'e', 0x12),    type(21, 'r', 0x13),
    type(23, 't', 0x14),   type(28, 'y', 0x15),
    type(24, 'u', 0x16),   type(12, 'i', 0x17),
    type(18, 'o', 0x18),   type(19, 'p', 0x19),
    type(47, '[', 0x1A),   type(48, ']', 0x1B),
    type(4, 'a', 0x1E),    type(22, 's', 0x1F),
    type(7, 'd', 0x20),    type(9, 'f', 0x21),
    type(10, 'g', 0x22),   type(11, 'h', 0x23),
    type(13, 'j', 0x24),   type(14, 'k', 0x25),
    type(15, 'l', 0x26),   type(51, ';', 0x27),
    type(52, '\'', 0x28),  type(49, '\\', 0x2B),
    type(50, '\\', 0x2B),  // the ISO keyboard's # beside Enter
    type(100, 0, 0x56),  // the ISO keyboard's key beside the left Shift
    type(29, 'z', 0x2C),   type(27, 'x', 0x2D),
    type(6, 'c', 0x2E),    type(25, 'v', 0x2F),
    type(5, 'b', 0x30),    type(17, 'n', 0x31),
    type(16, 'm', 0x32),   type(54, ',', 0x33),
    type(55, '.', 0x34),   type(56, '/', 0x35),
    type(44, ' ', 0x39),

    special(41, PcKey::Escape, 0x01),
    special(42, PcKey::Backspace, 0x0E),
    special(43, PcKey::Tab, 0x0F),
    special(40, PcKey::Enter, 0x1C),
    special(58, PcKey::F1, 0x3B),     special(59, PcKey::F2, 0x3C),
    special(60, PcKey::F3, 0x3D),     special(61, PcKey::F4, 0x3E),
    special(62, PcKey::F5, 0x3F),     special(63, PcKey::F6, 0x40),
    special(64, PcKey::F7, 0x41),     special(65, PcKey::F8, 0x42),
    special(66, PcKey::F9, 0x43),     special(67, PcKey::F10, 0x44),
    special(68, PcKey::F11, 0x57),    special(69, PcKey::F12, 0x58),
    special(73, PcKey::Insert, 0x52),
    special(76, PcKey::Delete, 0x53),
    special(74, PcKey::Home, 0x47),
    special(77, PcKey::End, 0x4F),
    special(75, PcKey::PageUp, 0x49),
    special(78, PcKey::PageDown, 0x51),
    special(82, PcKey::Up, 0x48),     special(81, PcKey::Down, 0x50),
    special(80, PcKey::Left, 0x4B),
    special(79, PcKey::Right, 0x4D),
    special(71, PcKey::ScrollLock, 0x46),
    special(72, PcKey::Pause, 0x45),

    keypad(98, PcKey::Keypad0, PcKey::Insert, 0x52),
    keypad(89, PcKey::Keypad1, PcKey::End, 0x4F),
    keypad(90, PcKey::Keypad2, PcKey::Down, 0x50),
    keypad(91, PcKey::Keypad3, PcKey::PageDown, 0x51),
    keypad(92, PcKey::Keypad4, PcKey::Left, 0x4B),
    keypad(93, PcKey::Keypad5, PcKey::KeypadBegin, 0x4C),
    keypad(94, PcKey::Keypad6, PcKey::Right, 0x4D),
    keypad(95, PcKey::Keypad7, PcKey::Home, 0x47),
    keypad(96, PcKey::Keypad8, PcKey::Up, 0x48),
    keypad(97, PcKey::Keypad9, PcKey::PageUp, 0x49),
    keypad(99, PcKey::KeypadPoint, PcKey::Delete, 0x53),
    special(84, PcKey::KeypadSlash, 0xE0),
    special(85, PcKey::KeypadStar, 0x37),
    special(86, PcKey::KeypadMinus, 0x4A),
    special(87, PcKey::KeypadPlus, 0x4E),
    special(88, PcKey::KeypadEnter, 0xE0),
    special(103, PcKey::KeypadEqual, 0),
    special(133, PcKey::KeypadComma, 0),

    modifier(224), modifier(225), modifier(226), modifier(227),  // left Ctrl, Shift, Alt, GUI
    modifier(228), modifier(229), modifier(230), modifier(231),  // right Ctrl, Shift, Alt, GUI
    modifier(57),  modifier(83),                                 // Caps Lock, Num Lock
    modifier(70),  modifier(101),                                // Print Screen, Menu
};
// clang-format on

const KeyRow* find_key(KeyUsage usage) {
  const KeyRow* row = std::find_if(std::begin(kKeys), std::end(kKeys),
                                   [usage](const KeyRow& r) { return r.usage == usage; });
  return row == std::end(kKeys) ? nullptr : row;
}

bool held(KeyModifiers modifiers, KeyModifiers bits) {
  return (modifiers & bits) != 0;
}

keys::Modifiers pc_modifiers(KeyModifiers modifiers) {
  keys::Modifiers mods = 0;
  if (held(modifiers, kModShift)) mods |= keys::kShift;
  if (held(modifiers, kModCtrl)) mods |= keys::kCtrl;
  if (held(modifiers, kModLeftAlt | kModRightAlt)) mods |= keys::kAlt;
  if (held(modifiers, kModCapsLock)) mods |= keys::kCapsLock;
  return mods;
}

// A code of the BIOS table as this key gives it: a character the table names alone comes
// with the scan code of the key's place.
KeyEvent event_of(KeyEvent code, std::uint8_t scan_code) {
  if (code.kind == KeyEvent::Kind::Key && code.char_code != 0 && code.scan_code == 0) {
    code.scan_code = scan_code;
  }
  return code;
}

// The letter whose Ctrl and Alt codes a typewriter key gives: the one the layout puts
// there when the BIOS table knows it, else the US keyboard's.
std::optional<keys::TypewriterCodes> typewriter_codes_of(const KeyRow& row,
                                                         char32_t layout_character) {
  if (layout_character > 0 && layout_character < 128) {
    if (auto codes = keys::typewriter_codes(layout_character)) return codes;
  }
  if (row.letter == 0) return std::nullopt;
  return keys::typewriter_codes(static_cast<char32_t>(row.letter));
}

char32_t lower_case(char32_t code_point) {
  return code_point >= U'A' && code_point <= U'Z' ? code_point + (U'a' - U'A') : code_point;
}

}  // namespace

void KeyPlaces::key_down(KeyUsage usage, char32_t layout_character, KeyModifiers modifiers,
                         std::vector<KeyEvent>& out) {
  flush(out);
  drop_text_ = true;
  const KeyRow* row = find_key(usage);
  if (row == nullptr) return;  // not a key of the PC's keyboard
  const keys::Modifiers mods = pc_modifiers(modifiers);
  if (row->role == Role::Keypad && held(modifiers, kModLeftAlt | kModRightAlt)) {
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
      const bool digits = held(modifiers, kModNumLock) != held(modifiers, kModShift);
      // Shift has done its work in choosing digits or cursor keys.
      const keys::Modifiers rest = static_cast<keys::Modifiers>(mods & ~keys::kShift);
      out.push_back(
          event_of(keys::pc_code(digits ? row->key : row->cursor_key, rest), row->scan_code));
      return;
    }
    case Role::Typewriter:
      break;
  }
  const std::optional<keys::TypewriterCodes> codes = typewriter_codes_of(*row, layout_character);
  const bool left_alt = held(modifiers, kModLeftAlt);
  const bool right_alt = held(modifiers, kModRightAlt);
  const bool ctrl = held(modifiers, kModCtrl);
  const KeyEvent alt_event = codes ? event_of(codes->alt, row->scan_code) : KeyEvent::press_only();
  if (left_alt || (right_alt && ctrl)) {
    out.push_back(alt_event);
    return;
  }
  if (ctrl) {
    // Ctrl+\ stands for Ctrl+Break, which is Ctrl without Shift.
    const bool shift_break =
        codes && codes->ctrl.kind == KeyEvent::Kind::Break && held(modifiers, kModShift);
    out.push_back(codes && !shift_break ? event_of(codes->ctrl, row->scan_code)
                                        : KeyEvent::press_only());
    return;
  }
  drop_text_ = false;
  const char32_t alt_letter = layout_character;
  awaiting_ = AwaitingText{row->scan_code, right_alt ? alt_event : KeyEvent::press_only(),
                           right_alt ? lower_case(alt_letter) : char32_t{0}};
}

void KeyPlaces::key_up(KeyUsage usage, std::vector<KeyEvent>& out) {
  if (usage != kLeftAltUsage && usage != kRightAltUsage) return;
  if (const std::optional<KeyEvent> typed = alt_keypad_.alt_released()) {
    flush(out);
    out.push_back(*typed);
  }
}

void KeyPlaces::text(std::string_view utf8, std::vector<KeyEvent>& out) {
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

void KeyPlaces::flush(std::vector<KeyEvent>& out) {
  if (!awaiting_) return;
  out.push_back(awaiting_->without_text);
  awaiting_.reset();
}

}  // namespace psr
