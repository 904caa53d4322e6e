#pragma once
// The PC keyboard as its BIOS gives it, written out here on its own so that every reader
// of keys (the window's key places, the kitty keyboard protocol, the legacy sequences of
// terminals) is held to the same values and none can drift from them.
//
// Each key's words are what the enhanced keyboard functions return for it, character
// code in the low byte and scan code in the high byte, with no modifier, Shift, Ctrl and
// Alt; 0 where the BIOS gives nothing. The keypad's words are those with Num Lock off: Num
// Lock on swaps the first two for its digit keys, as the BIOS does. Beside the words, how
// each key is named to the readers: its USB HID usage (SDL's scancode), its US layout
// characters, and its numbers in the kitty protocol.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/key_event.hpp"

namespace psr::test {

// The word's meaning where the PC is not followed: Ctrl+\ stands for Ctrl+Break, which
// terminals have no key for.
inline constexpr std::uint16_t kBreakWord = 0xFFFF;

enum class PcKeyGroup : std::uint8_t {
  Typewriter,      // its characters from the layout
  Special,         // Esc, Backspace, Tab, Enter
  Function,        // F1-F12
  Cursor,          // the separate cursor block
  KeypadDigit,     // 0-9 and . of the keypad: digits with Num Lock on, cursor keys without
  KeypadOperator,  // / * - + and Enter of the keypad
  Lock,            // Scroll Lock and Pause: only Ctrl+Break
};

struct PcKeyboardKey {
  const char* name;
  PcKeyGroup group;
  std::uint16_t usage;         // USB HID usage on the keyboard page
  char typed, shifted;         // typewriter keys on a US layout; 0 otherwise
  std::uint32_t kitty;         // the kitty number: the unshifted character, or functional
  std::uint32_t kitty_cursor;  // keypad digits: the number sent with Num Lock off
  std::uint16_t normal, shift, ctrl, alt;
};

// clang-format off
inline const std::vector<PcKeyboardKey>& pc_keyboard() {
  using G = PcKeyGroup;
  static const std::vector<PcKeyboardKey> keys = {
      // name          group          usage typed shifted kitty  cursor  normal  shift   ctrl    alt
      {"`",            G::Typewriter,  53,  '`',  '~',    '`',   0,      0x2960, 0x297E, 0,      0x2900},
      {"1",            G::Typewriter,  30,  '1',  '!',    '1',   0,      0x0231, 0x0221, 0,      0x7800},
      {"2",            G::Typewriter,  31,  '2',  '@',    '2',   0,      0x0332, 0x0340, 0x0300, 0x7900},
      {"3",            G::Typewriter,  32,  '3',  '#',    '3',   0,      0x0433, 0x0423, 0,      0x7A00},
      {"4",            G::Typewriter,  33,  '4',  '$',    '4',   0,      0x0534, 0x0524, 0,      0x7B00},
      {"5",            G::Typewriter,  34,  '5',  '%',    '5',   0,      0x0635, 0x0625, 0,      0x7C00},
      {"6",            G::Typewriter,  35,  '6',  '^',    '6',   0,      0x0736, 0x075E, 0x071E, 0x7D00},
      {"7",            G::Typewriter,  36,  '7',  '&',    '7',   0,      0x0837, 0x0826, 0,      0x7E00},
      {"8",            G::Typewriter,  37,  '8',  '*',    '8',   0,      0x0938, 0x092A, 0,      0x7F00},
      {"9",            G::Typewriter,  38,  '9',  '(',    '9',   0,      0x0A39, 0x0A28, 0,      0x8000},
      {"0",            G::Typewriter,  39,  '0',  ')',    '0',   0,      0x0B30, 0x0B29, 0,      0x8100},
      {"-",            G::Typewriter,  45,  '-',  '_',    '-',   0,      0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
      {"=",            G::Typewriter,  46,  '=',  '+',    '=',   0,      0x0D3D, 0x0D2B, 0,      0x8300},
      {"q",            G::Typewriter,  20,  'q',  'Q',    'q',   0,      0x1071, 0x1051, 0x1011, 0x1000},
      {"w",            G::Typewriter,  26,  'w',  'W',    'w',   0,      0x1177, 0x1157, 0x1117, 0x1100},
      {"e",            G::Typewriter,   8,  'e',  'E',    'e',   0,      0x1265, 0x1245, 0x1205, 0x1200},
      {"r",            G::Typewriter,  21,  'r',  'R',    'r',   0,      0x1372, 0x1352, 0x1312, 0x1300},
      {"t",            G::Typewriter,  23,  't',  'T',    't',   0,      0x1474, 0x1454, 0x1414, 0x1400},
      {"y",            G::Typewriter,  28,  'y',  'Y',    'y',   0,      0x1579, 0x1559, 0x1519, 0x1500},
      {"u",            G::Typewriter,  24,  'u',  'U',    'u',   0,      0x1675, 0x1655, 0x1615, 0x1600},
      {"i",            G::Typewriter,  12,  'i',  'I',    'i',   0,      0x1769, 0x1749, 0x1709, 0x1700},
      {"o",            G::Typewriter,  18,  'o',  'O',    'o',   0,      0x186F, 0x184F, 0x180F, 0x1800},
      {"p",            G::Typewriter,  19,  'p',  'P',    'p',   0,      0x1970, 0x1950, 0x1910, 0x1900},
      {"[",            G::Typewriter,  47,  '[',  '{',    '[',   0,      0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
      {"]",            G::Typewriter,  48,  ']',  '}',    ']',   0,      0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
      {"\\",           G::Typewriter,  49,  '\\', '|',    '\\',  0,      0x2B5C, 0x2B7C, kBreakWord, 0x2B00},
      {"a",            G::Typewriter,   4,  'a',  'A',    'a',   0,      0x1E61, 0x1E41, 0x1E01, 0x1E00},
      {"s",            G::Typewriter,  22,  's',  'S',    's',   0,      0x1F73, 0x1F53, 0x1F13, 0x1F00},
      {"d",            G::Typewriter,   7,  'd',  'D',    'd',   0,      0x2064, 0x2044, 0x2004, 0x2000},
      {"f",            G::Typewriter,   9,  'f',  'F',    'f',   0,      0x2166, 0x2146, 0x2106, 0x2100},
      {"g",            G::Typewriter,  10,  'g',  'G',    'g',   0,      0x2267, 0x2247, 0x2207, 0x2200},
      {"h",            G::Typewriter,  11,  'h',  'H',    'h',   0,      0x2368, 0x2348, 0x2308, 0x2300},
      {"j",            G::Typewriter,  13,  'j',  'J',    'j',   0,      0x246A, 0x244A, 0x240A, 0x2400},
      {"k",            G::Typewriter,  14,  'k',  'K',    'k',   0,      0x256B, 0x254B, 0x250B, 0x2500},
      {"l",            G::Typewriter,  15,  'l',  'L',    'l',   0,      0x266C, 0x264C, 0x260C, 0x2600},
      {";",            G::Typewriter,  51,  ';',  ':',    ';',   0,      0x273B, 0x273A, 0,      0x2700},
      {"'",            G::Typewriter,  52,  '\'', '"',    '\'',  0,      0x2827, 0x2822, 0,      0x2800},
      {"z",            G::Typewriter,  29,  'z',  'Z',    'z',   0,      0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
      {"x",            G::Typewriter,  27,  'x',  'X',    'x',   0,      0x2D78, 0x2D58, 0x2D18, 0x2D00},
      {"c",            G::Typewriter,   6,  'c',  'C',    'c',   0,      0x2E63, 0x2E43, 0x2E03, 0x2E00},
      {"v",            G::Typewriter,  25,  'v',  'V',    'v',   0,      0x2F76, 0x2F56, 0x2F16, 0x2F00},
      {"b",            G::Typewriter,   5,  'b',  'B',    'b',   0,      0x3062, 0x3042, 0x3002, 0x3000},
      {"n",            G::Typewriter,  17,  'n',  'N',    'n',   0,      0x316E, 0x314E, 0x310E, 0x3100},
      {"m",            G::Typewriter,  16,  'm',  'M',    'm',   0,      0x326D, 0x324D, 0x320D, 0x3200},
      {",",            G::Typewriter,  54,  ',',  '<',    ',',   0,      0x332C, 0x333C, 0,      0x3300},
      {".",            G::Typewriter,  55,  '.',  '>',    '.',   0,      0x342E, 0x343E, 0,      0x3400},
      {"/",            G::Typewriter,  56,  '/',  '?',    '/',   0,      0x352F, 0x353F, 0,      0x3500},
      {"Space",        G::Typewriter,  44,  ' ',  ' ',    ' ',   0,      0x3920, 0x3920, 0x3920, 0x3920},
      {"Esc",          G::Special,     41,  0,    0,      27,    0,      0x011B, 0x011B, 0x011B, 0x0100},
      {"Backspace",    G::Special,     42,  0,    0,      127,   0,      0x0E08, 0x0E08, 0x0E7F, 0x0E00},
      {"Tab",          G::Special,     43,  0,    0,      9,     0,      0x0F09, 0x0F00, 0x9400, 0xA500},
      {"Enter",        G::Special,     40,  0,    0,      13,    0,      0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
      {"F1",           G::Function,    58,  0,    0,      0,     0,      0x3B00, 0x5400, 0x5E00, 0x6800},
      {"F2",           G::Function,    59,  0,    0,      0,     0,      0x3C00, 0x5500, 0x5F00, 0x6900},
      {"F3",           G::Function,    60,  0,    0,      0,     0,      0x3D00, 0x5600, 0x6000, 0x6A00},
      {"F4",           G::Function,    61,  0,    0,      0,     0,      0x3E00, 0x5700, 0x6100, 0x6B00},
      {"F5",           G::Function,    62,  0,    0,      0,     0,      0x3F00, 0x5800, 0x6200, 0x6C00},
      {"F6",           G::Function,    63,  0,    0,      0,     0,      0x4000, 0x5900, 0x6300, 0x6D00},
      {"F7",           G::Function,    64,  0,    0,      0,     0,      0x4100, 0x5A00, 0x6400, 0x6E00},
      {"F8",           G::Function,    65,  0,    0,      0,     0,      0x4200, 0x5B00, 0x6500, 0x6F00},
      {"F9",           G::Function,    66,  0,    0,      0,     0,      0x4300, 0x5C00, 0x6600, 0x7000},
      {"F10",          G::Function,    67,  0,    0,      0,     0,      0x4400, 0x5D00, 0x6700, 0x7100},
      {"F11",          G::Function,    68,  0,    0,      0,     0,      0x8500, 0x8700, 0x8900, 0x8B00},
      {"F12",          G::Function,    69,  0,    0,      0,     0,      0x8600, 0x8800, 0x8A00, 0x8C00},
      {"Insert",       G::Cursor,      73,  0,    0,      0,     0,      0x52E0, 0x52E0, 0x92E0, 0xA200},
      {"Home",         G::Cursor,      74,  0,    0,      0,     0,      0x47E0, 0x47E0, 0x77E0, 0x9700},
      {"Page Up",      G::Cursor,      75,  0,    0,      0,     0,      0x49E0, 0x49E0, 0x84E0, 0x9900},
      {"Delete",       G::Cursor,      76,  0,    0,      0,     0,      0x53E0, 0x53E0, 0x93E0, 0xA300},
      {"End",          G::Cursor,      77,  0,    0,      0,     0,      0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
      {"Page Down",    G::Cursor,      78,  0,    0,      0,     0,      0x51E0, 0x51E0, 0x76E0, 0xA100},
      {"Right",        G::Cursor,      79,  0,    0,      0,     0,      0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
      {"Left",         G::Cursor,      80,  0,    0,      0,     0,      0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
      {"Down",         G::Cursor,      81,  0,    0,      0,     0,      0x50E0, 0x50E0, 0x91E0, 0xA000},
      {"Up",           G::Cursor,      82,  0,    0,      0,     0,      0x48E0, 0x48E0, 0x8DE0, 0x9800},
      {"keypad /",     G::KeypadOperator, 84, 0,  0,      57410, 0,      0xE02F, 0xE02F, 0x9500, 0xA400},
      {"keypad *",     G::KeypadOperator, 85, 0,  0,      57411, 0,      0x372A, 0x372A, 0x9600, 0x3700},
      {"keypad -",     G::KeypadOperator, 86, 0,  0,      57412, 0,      0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
      {"keypad +",     G::KeypadOperator, 87, 0,  0,      57413, 0,      0x4E2B, 0x4E2B, 0x9000, 0x4E00},
      {"keypad Enter", G::KeypadOperator, 88, 0,  0,      57414, 0,      0xE00D, 0xE00D, 0xE00A, 0xA600},
      {"keypad 1",     G::KeypadDigit, 89,  0,    0,      57400, 57424,  0x4F00, 0x4F31, 0x7500, 0},
      {"keypad 2",     G::KeypadDigit, 90,  0,    0,      57401, 57420,  0x5000, 0x5032, 0x9100, 0},
      {"keypad 3",     G::KeypadDigit, 91,  0,    0,      57402, 57422,  0x5100, 0x5133, 0x7600, 0},
      {"keypad 4",     G::KeypadDigit, 92,  0,    0,      57403, 57417,  0x4B00, 0x4B34, 0x7300, 0},
      {"keypad 5",     G::KeypadDigit, 93,  0,    0,      57404, 57427,  0x4C00, 0x4C35, 0x8F00, 0},
      {"keypad 6",     G::KeypadDigit, 94,  0,    0,      57405, 57418,  0x4D00, 0x4D36, 0x7400, 0},
      {"keypad 7",     G::KeypadDigit, 95,  0,    0,      57406, 57423,  0x4700, 0x4737, 0x7700, 0},
      {"keypad 8",     G::KeypadDigit, 96,  0,    0,      57407, 57419,  0x4800, 0x4838, 0x8D00, 0},
      {"keypad 9",     G::KeypadDigit, 97,  0,    0,      57408, 57421,  0x4900, 0x4939, 0x8400, 0},
      {"keypad 0",     G::KeypadDigit, 98,  0,    0,      57399, 57425,  0x5200, 0x5230, 0x9200, 0},
      {"keypad .",     G::KeypadDigit, 99,  0,    0,      57409, 57426,  0x5300, 0x532E, 0x9300, 0},
      {"Scroll Lock",  G::Lock,        71,  0,    0,      57359, 0,      0,      0,      kBreakWord, 0},
      {"Pause",        G::Lock,        72,  0,    0,      57362, 0,      0,      0,      kBreakWord, 0},
  };
  return keys;
}
// clang-format on

enum class Held : std::uint8_t { None, Shift, Ctrl, Alt };
inline constexpr Held kEveryHeld[] = {Held::None, Held::Shift, Held::Ctrl, Held::Alt};

// The word the BIOS gives for `key` with `held`, Num Lock as given.
inline std::uint16_t pc_word(const PcKeyboardKey& key, Held held, bool num_lock) {
  const bool swapped = num_lock && key.group == PcKeyGroup::KeypadDigit;
  switch (held) {
    case Held::None:
      return swapped ? key.shift : key.normal;
    case Held::Shift:
      return swapped ? key.normal : key.shift;
    case Held::Ctrl:
      return key.ctrl;
    case Held::Alt:
      return key.alt;
  }
  return 0;
}

// What the keyboard makes of a word, as the program reads it: the key text (character
// code, or 0 and the scan code; 0xE0 with a scan code is the cursor block's 0), a press
// with nothing to read, or Ctrl+Break.
inline std::string outcome_of_word(std::uint16_t word) {
  if (word == kBreakWord) return "break";
  if (word == 0) return "press";
  const unsigned character = word & 0xFFu;
  const unsigned scan = word >> 8;
  if (character == 0 || (character == 0xE0 && scan != 0)) return "(0," + std::to_string(scan) + ")";
  return std::to_string(character);
}

// The same for the events a reader gave for one key press: exactly one is expected.
inline std::string outcome_of_events(const std::vector<KeyEvent>& events) {
  if (events.size() != 1) return std::to_string(events.size()) + " events";
  const KeyEvent& event = events.front();
  switch (event.kind) {
    case KeyEvent::Kind::Break:
      return "break";
    case KeyEvent::Kind::PressOnly:
      return "press";
    case KeyEvent::Kind::Key:
    case KeyEvent::Kind::Composed:
      break;
  }
  return outcome_of_word(static_cast<std::uint16_t>(event.scan_code << 8 | event.char_code));
}

inline const char* held_name(Held held) {
  switch (held) {
    case Held::None:
      return "";
    case Held::Shift:
      return "Shift+";
    case Held::Ctrl:
      return "Ctrl+";
    case Held::Alt:
      return "Alt+";
  }
  return "";
}

}  // namespace psr::test
