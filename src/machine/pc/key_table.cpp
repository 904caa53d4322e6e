#include "machine/pc/key_table.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace psr::keys {
namespace {

using Kind = KeyEvent::Kind;

// Cells of the tables below. `none`: the PC has no code for the key, and its press only
// tells the PC that a key went down.
// clang-format off
constexpr KeyEvent none = KeyEvent::press_only();
constexpr KeyEvent chr(std::uint8_t code) { return KeyEvent::character(code); }
constexpr KeyEvent ext(std::uint8_t scan) { return KeyEvent::extended(scan); }
constexpr KeyEvent brk = KeyEvent::ctrl_break();
// clang-format on

struct PcKeyRow {
  PcKey key;
  KeyEvent plain, shift, ctrl, alt;
};

// The PC keyboard BIOS's codes for the keys beyond the typewriter keys. Shift leaves the
// cursor keys as they are.
// clang-format off
constexpr PcKeyRow kPcKeys[] = {
    // key                 plain     shift     ctrl      alt
    {PcKey::Up,            ext(72),  ext(72),  ext(141), ext(152)},
    {PcKey::Down,          ext(80),  ext(80),  ext(145), ext(160)},
    {PcKey::Left,          ext(75),  ext(75),  ext(115), ext(155)},
    {PcKey::Right,         ext(77),  ext(77),  ext(116), ext(157)},
    {PcKey::Home,          ext(71),  ext(71),  ext(119), ext(151)},
    {PcKey::End,           ext(79),  ext(79),  ext(117), ext(159)},
    {PcKey::PageUp,        ext(73),  ext(73),  ext(132), ext(153)},
    {PcKey::PageDown,      ext(81),  ext(81),  ext(118), ext(161)},
    {PcKey::Insert,        ext(82),  ext(82),  ext(146), ext(162)},
    {PcKey::Delete,        ext(83),  ext(83),  ext(147), ext(163)},
    {PcKey::F1,            ext(59),  ext(84),  ext(94),  ext(104)},
    {PcKey::F2,            ext(60),  ext(85),  ext(95),  ext(105)},
    {PcKey::F3,            ext(61),  ext(86),  ext(96),  ext(106)},
    {PcKey::F4,            ext(62),  ext(87),  ext(97),  ext(107)},
    {PcKey::F5,            ext(63),  ext(88),  ext(98),  ext(108)},
    {PcKey::F6,            ext(64),  ext(89),  ext(99),  ext(109)},
    {PcKey::F7,            ext(65),  ext(90),  ext(100), ext(110)},
    {PcKey::F8,            ext(66),  ext(91),  ext(101), ext(111)},
    {PcKey::F9,            ext(67),  ext(92),  ext(102), ext(112)},
    {PcKey::F10,           ext(68),  ext(93),  ext(103), ext(113)},
    {PcKey::F11,           ext(133), ext(135), ext(137), ext(139)},
    {PcKey::F12,           ext(134), ext(136), ext(138), ext(140)},
    {PcKey::Escape,        chr(27),  chr(27),  chr(27),  ext(1)},
    {PcKey::Backspace,     chr(8),   chr(8),   chr(127), ext(14)},
    {PcKey::Tab,           chr(9),   ext(15),  ext(148), ext(165)},
    {PcKey::Enter,         chr(13),  chr(13),  chr(10),  ext(28)},
    // The keypad with Num Lock on (its cursor keys are the rows above). Ctrl is looked at
    // before Num Lock, so Ctrl with a digit gives the Ctrl code of the cursor key it
    // shares. Alt with a digit gives nothing of its own: the digits typed while Alt is held
    // make a character code when it is let go, which only a reader of key releases sees.
    {PcKey::Keypad0,       chr('0'), chr('0'), ext(146), none},
    {PcKey::Keypad1,       chr('1'), chr('1'), ext(117), none},
    {PcKey::Keypad2,       chr('2'), chr('2'), ext(145), none},
    {PcKey::Keypad3,       chr('3'), chr('3'), ext(118), none},
    {PcKey::Keypad4,       chr('4'), chr('4'), ext(115), none},
    {PcKey::Keypad5,       chr('5'), chr('5'), ext(143), none},
    {PcKey::Keypad6,       chr('6'), chr('6'), ext(116), none},
    {PcKey::Keypad7,       chr('7'), chr('7'), ext(119), none},
    {PcKey::Keypad8,       chr('8'), chr('8'), ext(141), none},
    {PcKey::Keypad9,       chr('9'), chr('9'), ext(132), none},
    {PcKey::KeypadPoint,   chr('.'), chr('.'), ext(147), none},
    {PcKey::KeypadSlash,   chr('/'), chr('/'), ext(149), ext(164)},
    {PcKey::KeypadStar,    chr('*'), chr('*'), ext(150), ext(55)},
    {PcKey::KeypadMinus,   chr('-'), chr('-'), ext(142), ext(74)},
    {PcKey::KeypadPlus,    chr('+'), chr('+'), ext(144), ext(78)},
    {PcKey::KeypadEnter,   chr(13),  chr(13),  chr(10),  ext(166)},
    {PcKey::KeypadEqual,   chr('='), chr('='), none,     none},
    {PcKey::KeypadComma,   chr(','), chr(','), none,     none},
    // With Num Lock off the keypad's 5 has a scan code of its own. A reader that gets it
    // with Shift (Num Lock on, Shift held) gets it as the PC does, not its digit.
    {PcKey::KeypadBegin,   ext(76),  ext(76),  ext(143), none},
    // Ctrl+Scroll Lock and Ctrl+Pause are Ctrl+Break; every other press of them, of a
    // modifier alone or of a key the PC lacks has no code.
    {PcKey::ScrollLock,    none,     none,     brk,      none},
    {PcKey::Pause,         none,     none,     brk,      none},
    {PcKey::ModifierKey,   none,     none,     none,     none},
    {PcKey::Absent,        none,     none,     none,     none},
};
// clang-format on

struct TypewriterRow {
  char key;
  KeyEvent ctrl, alt;
};

// Ctrl and Alt with the typewriter keys. Alt gives the key's own scan code (Alt+1..Alt+=
// their own range 120-131); Ctrl gives the control codes the PC knows, no code for the
// other keys. Ctrl+\ stands for Ctrl+Break: terminals have no Break key.
// clang-format off
constexpr TypewriterRow kTypewriterKeys[] = {
    // key ctrl      alt          key  ctrl      alt          key  ctrl      alt
    {'a',  chr(1),   ext(30)},   {'b', chr(2),   ext(48)},   {'c', chr(3),   ext(46)},
    {'d',  chr(4),   ext(32)},   {'e', chr(5),   ext(18)},   {'f', chr(6),   ext(33)},
    {'g',  chr(7),   ext(34)},   {'h', chr(8),   ext(35)},   {'i', chr(9),   ext(23)},
    {'j',  chr(10),  ext(36)},   {'k', chr(11),  ext(37)},   {'l', chr(12),  ext(38)},
    {'m',  chr(13),  ext(50)},   {'n', chr(14),  ext(49)},   {'o', chr(15),  ext(24)},
    {'p',  chr(16),  ext(25)},   {'q', chr(17),  ext(16)},   {'r', chr(18),  ext(19)},
    {'s',  chr(19),  ext(31)},   {'t', chr(20),  ext(20)},   {'u', chr(21),  ext(22)},
    {'v',  chr(22),  ext(47)},   {'w', chr(23),  ext(17)},   {'x', chr(24),  ext(45)},
    {'y',  chr(25),  ext(21)},   {'z', chr(26),  ext(44)},
    {'1',  none,     ext(120)},  {'2', ext(3),   ext(121)},  {'3', none,     ext(122)},
    {'4',  none,     ext(123)},  {'5', none,     ext(124)},  {'6', chr(30),  ext(125)},
    {'7',  none,     ext(126)},  {'8', none,     ext(127)},  {'9', none,     ext(128)},
    {'0',  none,     ext(129)},  {'-', chr(31),  ext(130)},  {'=', none,     ext(131)},
    {'[',  chr(27),  ext(26)},   {']', chr(29),  ext(27)},   {'\\', brk,     ext(43)},
    {';',  none,     ext(39)},   {'\'', none,    ext(40)},   {'`', none,     ext(41)},
    {',',  none,     ext(51)},   {'.', none,     ext(52)},   {'/', none,     ext(53)},
    {' ',  chr(' '), chr(' ')},
};
// clang-format on

struct ControlByteRow {
  std::uint8_t byte;
  KeyEvent alone, after_esc;
};

// Control bytes that are not simply Ctrl+letter, Ctrl+], Ctrl+^ or Ctrl+_ (those arrive
// alone as their own code, and after an Esc are Alt+Ctrl with them, which has no code).
// clang-format off
constexpr ControlByteRow kControlBytes[] = {
    // byte  alone    after Esc
    {0x00,   ext(3),  none},      // Ctrl+2 (or Ctrl+Space): the PC's Ctrl+2
    {0x08,   chr(8),  ext(14)},   // Backspace, or Ctrl+H
    {0x09,   chr(9),  ext(165)},  // Tab
    {0x0D,   chr(13), ext(28)},   // Enter
    {0x1C,   brk,     none},      // Ctrl+\ (or Ctrl+4), which stands for Ctrl+Break
    {0x7F,   chr(8),  ext(14)},   // Backspace as most terminals send it
};
// clang-format on

constexpr std::uint8_t kCsi = 1, kSs3 = 2, kLinux = 4, kCsiSs3 = kCsi | kSs3;

struct LetterRow {
  std::uint8_t introducers;  // bit set of kCsi, kSs3, kLinux
  char final_byte;
  PcKey key;
  Modifiers implied;
};

// Sequences ending in a letter. xterm, VT100/VT220 and kitty send CSI, or SS3 in cursor
// key application mode, with the key number 1 and the modifier parameter when modified.
// clang-format off
constexpr LetterRow kLetterKeys[] = {
    {kCsiSs3, 'A', PcKey::Up,          0},
    {kCsiSs3, 'B', PcKey::Down,        0},
    {kCsiSs3, 'C', PcKey::Right,       0},
    {kCsiSs3, 'D', PcKey::Left,        0},
    {kCsiSs3, 'H', PcKey::Home,        0},
    {kCsiSs3, 'F', PcKey::End,         0},
    {kCsiSs3, 'P', PcKey::F1,          0},
    {kCsiSs3, 'Q', PcKey::F2,          0},
    {kCsiSs3, 'R', PcKey::F3,          0},
    {kCsiSs3, 'S', PcKey::F4,          0},
    {kCsi,    'Z', PcKey::Tab,         kShift},  // back tab
    // The keypad's 5 with Num Lock off: CSI E or SS3 E, CSI G on the Linux console.
    {kCsiSs3, 'E', PcKey::KeypadBegin, 0},
    {kCsi,    'G', PcKey::KeypadBegin, 0},
    // rxvt: Shift+cursor CSI a-d, Ctrl+cursor SS3 a-d.
    {kCsi,    'a', PcKey::Up,          kShift},
    {kCsi,    'b', PcKey::Down,        kShift},
    {kCsi,    'c', PcKey::Right,       kShift},
    {kCsi,    'd', PcKey::Left,        kShift},
    {kSs3,    'a', PcKey::Up,          kCtrl},
    {kSs3,    'b', PcKey::Down,        kCtrl},
    {kSs3,    'c', PcKey::Right,       kCtrl},
    {kSs3,    'd', PcKey::Left,        kCtrl},
    // The keypad in application mode.
    {kSs3,    'p', PcKey::Keypad0,     0},
    {kSs3,    'q', PcKey::Keypad1,     0},
    {kSs3,    'r', PcKey::Keypad2,     0},
    {kSs3,    's', PcKey::Keypad3,     0},
    {kSs3,    't', PcKey::Keypad4,     0},
    {kSs3,    'u', PcKey::Keypad5,     0},
    {kSs3,    'v', PcKey::Keypad6,     0},
    {kSs3,    'w', PcKey::Keypad7,     0},
    {kSs3,    'x', PcKey::Keypad8,     0},
    {kSs3,    'y', PcKey::Keypad9,     0},
    {kSs3,    'n', PcKey::KeypadPoint, 0},
    {kSs3,    'o', PcKey::KeypadSlash, 0},
    {kSs3,    'j', PcKey::KeypadStar,  0},
    {kSs3,    'm', PcKey::KeypadMinus, 0},
    {kSs3,    'k', PcKey::KeypadPlus,  0},
    {kSs3,    'M', PcKey::KeypadEnter, 0},
    {kSs3,    'X', PcKey::KeypadEqual, 0},
    {kSs3,    'l', PcKey::KeypadComma, 0},
    // The Linux console's F1-F5: CSI [ A-E.
    {kLinux,  'A', PcKey::F1,          0},
    {kLinux,  'B', PcKey::F2,          0},
    {kLinux,  'C', PcKey::F3,          0},
    {kLinux,  'D', PcKey::F4,          0},
    {kLinux,  'E', PcKey::F5,          0},
};
// clang-format on

struct NumberedRow {
  std::uint16_t number;
  PcKey key;
  Modifiers implied;
};

// CSI number ~: VT220, xterm, the Linux console, rxvt and kitty. Home and End are 1 and 4
// (VT220, Linux) or 7 and 8 (rxvt); 11-14 are rxvt's F1-F4. The Linux console and rxvt
// send Shift+F3..Shift+F10 as the VT220's F13-F20, 25-34; their Shift+F1 and Shift+F2
// would be 23 and 24, which every other terminal sends for F11 and F12, and mean that.
// 28 and 29 are read by terminal, below. kitty sends its keypad Begin as 57427.
// clang-format off
constexpr NumberedRow kNumberedKeys[] = {
    {1,  PcKey::Home,     0},       {2,  PcKey::Insert,   0},
    {3,  PcKey::Delete,   0},       {4,  PcKey::End,      0},
    {5,  PcKey::PageUp,   0},       {6,  PcKey::PageDown, 0},
    {7,  PcKey::Home,     0},       {8,  PcKey::End,      0},
    {11, PcKey::F1,       0},       {12, PcKey::F2,       0},
    {13, PcKey::F3,       0},       {14, PcKey::F4,       0},
    {15, PcKey::F5,       0},       {17, PcKey::F6,       0},
    {18, PcKey::F7,       0},       {19, PcKey::F8,       0},
    {20, PcKey::F9,       0},       {21, PcKey::F10,      0},
    {23, PcKey::F11,      0},       {24, PcKey::F12,      0},
    {25, PcKey::F3,       kShift},  {26, PcKey::F4,       kShift},
    {31, PcKey::F7,       kShift},  {32, PcKey::F8,       kShift},
    {33, PcKey::F9,       kShift},  {34, PcKey::F10,      kShift},
    {57427, PcKey::KeypadBegin, 0},
};
// clang-format on

struct TerminalNumberedRow {
  TerminalKeys terminal;
  std::uint16_t number;
  PcKey key;
  Modifiers implied;
};

// The numbers that terminals disagree on. xterm sends its Help and Menu keys as the
// VT220's Help and Do; rxvt and the Linux console send Shift+F5 and Shift+F6 there, in
// their run of Shift+F3..Shift+F10.
// clang-format off
constexpr TerminalNumberedRow kTerminalNumberedKeys[] = {
    {TerminalKeys::Xterm, 28, PcKey::Absent, 0},  // Help
    {TerminalKeys::Xterm, 29, PcKey::Absent, 0},  // Menu
    {TerminalKeys::Rxvt,  28, PcKey::F5,     kShift},
    {TerminalKeys::Rxvt,  29, PcKey::F6,     kShift},
};
// clang-format on

struct EditingControlRow {
  std::uint16_t number;  // 0: none given
  char final_byte;
  PcKey key;
  Modifiers implied;
};

// st sends these while the keypad is in its normal mode, which the program leaves it in:
// the editing controls a VT100 program would send for the key (delete character, insert
// mode on and off, insert and delete line, erase line and display).
// clang-format off
constexpr EditingControlRow kStEditingControls[] = {
    {0, 'P', PcKey::Delete, 0},      {0, 'M', PcKey::Delete, kCtrl},
    {2, 'K', PcKey::Delete, kShift}, {4, 'h', PcKey::Insert, 0},
    {4, 'l', PcKey::Insert, kShift}, {0, 'L', PcKey::Insert, kCtrl},
    {2, 'J', PcKey::Home,   kShift}, {0, 'J', PcKey::End,    kCtrl},
    {0, 'K', PcKey::End,    kShift},
};
// clang-format on

// The terminals, by the start of TERM, that read like rxvt: rxvt and its descendants,
// the Linux console, PuTTY and Cygwin's console, and GNU screen inside rxvt or the Linux
// console (screen passes their keys through as they come). All others read like xterm.
constexpr std::string_view kRxvtLikeTerminals[] = {
    "rxvt", "Eterm", "aterm", "linux", "putty", "cygwin", "screen.rxvt", "screen.linux",
};

struct NumberedFinalRow {
  char final_byte;
  Modifiers implied;
};

// rxvt marks the modifiers of a numbered key in its final byte.
constexpr NumberedFinalRow kNumberedFinals[] = {
    {'~', 0}, {'$', kShift}, {'^', kCtrl}, {'@', kCtrl | kShift}};

struct KittyRow {
  std::uint32_t number;
  PcKey key;
};

// The kitty keyboard protocol's numbers for keys that have no character.
// clang-format off
constexpr KittyRow kKittyKeys[] = {
    {27,    PcKey::Escape},      {13,    PcKey::Enter},
    {9,     PcKey::Tab},         {127,   PcKey::Backspace},
    {57358, PcKey::ModifierKey},  // Caps Lock
    {57359, PcKey::ScrollLock},
    {57360, PcKey::ModifierKey},  // Num Lock
    {57361, PcKey::ModifierKey},  // Print Screen
    {57362, PcKey::Pause},
    {57363, PcKey::ModifierKey},  // Menu
    {57399, PcKey::Keypad0},     {57400, PcKey::Keypad1},     {57401, PcKey::Keypad2},
    {57402, PcKey::Keypad3},     {57403, PcKey::Keypad4},     {57404, PcKey::Keypad5},
    {57405, PcKey::Keypad6},     {57406, PcKey::Keypad7},     {57407, PcKey::Keypad8},
    {57408, PcKey::Keypad9},     {57409, PcKey::KeypadPoint}, {57410, PcKey::KeypadSlash},
    {57411, PcKey::KeypadStar},  {57412, PcKey::KeypadMinus}, {57413, PcKey::KeypadPlus},
    {57414, PcKey::KeypadEnter}, {57415, PcKey::KeypadEqual}, {57416, PcKey::KeypadComma},
    {57417, PcKey::Left},        {57418, PcKey::Right},       {57419, PcKey::Up},
    {57420, PcKey::Down},        {57421, PcKey::PageUp},      {57422, PcKey::PageDown},
    {57423, PcKey::Home},        {57424, PcKey::End},         {57425, PcKey::Insert},
    {57426, PcKey::Delete},      {57427, PcKey::KeypadBegin},
    // Shift, Ctrl, Alt, Super, Hyper, Meta (left, then right), AltGr, ISO level 5 shift.
    {57441, PcKey::ModifierKey}, {57442, PcKey::ModifierKey}, {57443, PcKey::ModifierKey},
    {57444, PcKey::ModifierKey}, {57445, PcKey::ModifierKey}, {57446, PcKey::ModifierKey},
    {57447, PcKey::ModifierKey}, {57448, PcKey::ModifierKey}, {57449, PcKey::ModifierKey},
    {57450, PcKey::ModifierKey}, {57451, PcKey::ModifierKey}, {57452, PcKey::ModifierKey},
    {57453, PcKey::ModifierKey}, {57454, PcKey::ModifierKey},
};
// clang-format on

struct KittyKeypadRow {
  std::uint32_t number;
  std::uint8_t digit;  // kNoDigit for the point
};
constexpr std::uint8_t kNoDigit = 0xFF;

// The keypad's places by kitty's numbers: its digits and point, and the cursor keys it
// sends there with Num Lock off.
// clang-format off
constexpr KittyKeypadRow kKittyKeypadPlaces[] = {
    {57399, 0}, {57400, 1}, {57401, 2}, {57402, 3}, {57403, 4},
    {57404, 5}, {57405, 6}, {57406, 7}, {57407, 8}, {57408, 9},
    {57425, 0},  // KP_INSERT
    {57424, 1},  // KP_END
    {57420, 2},  // KP_DOWN
    {57422, 3},  // KP_PAGE_DOWN
    {57417, 4},  // KP_LEFT
    {57427, 5},  // KP_BEGIN
    {57418, 6},  // KP_RIGHT
    {57423, 7},  // KP_HOME
    {57419, 8},  // KP_UP
    {57421, 9},  // KP_PAGE_UP
    {57409, kNoDigit},  // KP_DECIMAL
    {57426, kNoDigit},  // KP_DELETE
};
// clang-format on

constexpr std::uint32_t kKittyLeftAlt = 57443;
constexpr std::uint32_t kKittyRightAlt = 57449;

template <typename Row, std::size_t N, typename Match>
const Row* find_row(const Row (&rows)[N], Match match) {
  const Row* it = std::find_if(std::begin(rows), std::end(rows), match);
  return it == std::end(rows) ? nullptr : it;
}

}  // namespace

KeyEvent pc_code(PcKey key, Modifiers mods) {
  const PcKeyRow* row = find_row(kPcKeys, [key](const PcKeyRow& r) { return r.key == key; });
  if (row == nullptr) return none;
  if (held(mods, kAlt)) return row->alt;
  if (held(mods, kCtrl))
    return (row->ctrl.kind == Kind::Break && held(mods, kShift)) ? row->shift : row->ctrl;
  if (held(mods, kShift)) return row->shift;
  return row->plain;
}

std::optional<TypewriterCodes> typewriter_codes(char32_t key) {
  if (key >= U'A' && key <= U'Z') key += U'a' - U'A';
  const TypewriterRow* row = find_row(kTypewriterKeys, [key](const TypewriterRow& r) {
    return static_cast<char32_t>(r.key) == key;
  });
  if (row == nullptr) return std::nullopt;
  return TypewriterCodes{row->ctrl, row->alt};
}

ControlByteCodes control_byte_codes(std::uint8_t byte) {
  const ControlByteRow* row =
      find_row(kControlBytes, [byte](const ControlByteRow& r) { return r.byte == byte; });
  if (row != nullptr) return {row->alone, row->after_esc};
  return {chr(byte), none};  // Ctrl+letter and Ctrl+], Ctrl+^, Ctrl+_
}

std::optional<LegacyKey> letter_key(Introducer introducer, char final_byte) {
  const std::uint8_t bit = introducer == Introducer::Csi   ? kCsi
                           : introducer == Introducer::Ss3 ? kSs3
                                                           : kLinux;
  const LetterRow* row = find_row(kLetterKeys, [&](const LetterRow& r) {
    return (r.introducers & bit) != 0 && r.final_byte == final_byte;
  });
  if (row == nullptr) return std::nullopt;
  return LegacyKey{row->key, row->implied};
}

TerminalKeys terminal_keys(std::string_view term) {
  if (term == "st" || term.starts_with("st-")) return TerminalKeys::St;
  const bool rxvt_like =
      std::any_of(std::begin(kRxvtLikeTerminals), std::end(kRxvtLikeTerminals),
                  [term](std::string_view prefix) { return term.starts_with(prefix); });
  return rxvt_like ? TerminalKeys::Rxvt : TerminalKeys::Xterm;
}

std::optional<LegacyKey> numbered_key(TerminalKeys terminal, std::uint32_t number,
                                      char final_byte) {
  const NumberedFinalRow* final_row =
      find_row(kNumberedFinals,
               [final_byte](const NumberedFinalRow& r) { return r.final_byte == final_byte; });
  if (final_row == nullptr) return std::nullopt;
  const auto key = [&](PcKey pc_key, Modifiers implied) {
    return LegacyKey{pc_key, static_cast<Modifiers>(implied | final_row->implied)};
  };
  if (const TerminalNumberedRow* row =
          find_row(kTerminalNumberedKeys, [&](const TerminalNumberedRow& r) {
            return r.terminal == terminal && r.number == number;
          })) {
    return key(row->key, row->implied);
  }
  const NumberedRow* row =
      find_row(kNumberedKeys, [number](const NumberedRow& r) { return r.number == number; });
  if (row == nullptr) return std::nullopt;
  return key(row->key, row->implied);
}

std::optional<LegacyKey> editing_control_key(TerminalKeys terminal, std::uint32_t number,
                                             char final_byte) {
  if (terminal != TerminalKeys::St) return std::nullopt;
  const EditingControlRow* row = find_row(kStEditingControls, [&](const EditingControlRow& r) {
    return r.number == number && r.final_byte == final_byte;
  });
  if (row == nullptr) return std::nullopt;
  return LegacyKey{row->key, row->implied};
}

std::optional<PcKey> kitty_functional_key(std::uint32_t number) {
  const KittyRow* row =
      find_row(kKittyKeys, [number](const KittyRow& r) { return r.number == number; });
  if (row == nullptr) return std::nullopt;
  return row->key;
}

std::optional<std::uint8_t> keypad_digit(PcKey key) {
  if (key < PcKey::Keypad0 || key > PcKey::Keypad9) return std::nullopt;
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(key) -
                                   static_cast<std::uint8_t>(PcKey::Keypad0));
}

std::optional<KeypadPlace> kitty_keypad_place(std::uint32_t number) {
  const KittyKeypadRow* row = find_row(
      kKittyKeypadPlaces, [number](const KittyKeypadRow& r) { return r.number == number; });
  if (row == nullptr) return std::nullopt;
  if (row->digit == kNoDigit) return KeypadPlace{};
  return KeypadPlace{row->digit};
}

bool kitty_alt_key(std::uint32_t number) {
  return number == kKittyLeftAlt || number == kKittyRightAlt;
}

}  // namespace psr::keys
