#pragma once
// The PC keyboard as data, for every reader of keys (the terminal's key decoder, the keys
// by their place): which character code and scan code the PC keyboard BIOS delivers for
// each key under each modifier, and which terminal sequences and kitty keyboard protocol
// numbers name which key. Scan codes are decimal, in the
// numbering of the PC/AT keyboard BIOS (its extended set). Constant data; any thread.
#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/key_event.hpp"

namespace psr::keys {

// Modifier bits as xterm and the kitty keyboard protocol carry them: their modifier
// parameter is 1 + these bits. Bits 8, 16 and 32 (Super, Hyper, Meta) and Num Lock (128)
// have no say on the PC and are ignored.
using Modifiers = std::uint8_t;
inline constexpr Modifiers kShift = 1;
inline constexpr Modifiers kAlt = 2;
inline constexpr Modifiers kCtrl = 4;
inline constexpr Modifiers kCapsLock = 64;
constexpr bool held(Modifiers mods, Modifiers bits) {
  return (mods & bits) != 0;
}

// What one key press gives the PC is a KeyEvent: a key with its codes, a press only
// (Shift, Ctrl or Alt alone, a lock key, a key or a character the PC does not have), or
// Ctrl+Break.

// The keys that have more than a character: each has a row of codes by modifier.
// clang-format off
enum class PcKey : std::uint8_t {
  Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Escape, Backspace, Tab, Enter,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadPoint, KeypadSlash, KeypadStar, KeypadMinus, KeypadPlus, KeypadEnter, KeypadEqual,
  KeypadComma,
  KeypadBegin,  // the keypad's 5 with Num Lock off
  ScrollLock, Pause,
  ModifierKey,  // Shift, Ctrl, Alt, Super, a lock key and the like, pressed alone
  Absent,       // a key the PC keyboard does not have: Help, Menu
};
// clang-format on

// The code of `key` with `mods` held. As in the BIOS, Alt decides before Ctrl and Ctrl
// before Shift; Ctrl+Break needs Ctrl without Shift (Alt already decides before it).
KeyEvent pc_code(PcKey key, Modifiers mods);

// A typewriter key (letters, digits, punctuation, space) under Ctrl and under Alt; its
// character alone comes from the terminal's text. `key` is the character of the key
// unshifted; upper-case letters name their key too.
struct TypewriterCodes {
  KeyEvent ctrl;
  KeyEvent alt;
};
std::optional<TypewriterCodes> typewriter_codes(char32_t key);

// A control byte (0x00-0x1F except Esc, and 0x7F) as it arrives alone and after an Esc
// prefix (Alt held).
struct ControlByteCodes {
  KeyEvent alone;
  KeyEvent after_esc;
};
ControlByteCodes control_byte_codes(std::uint8_t byte);

// How a terminal sequence ended, for the tables of legacy key sequences.
enum class Introducer : std::uint8_t {
  Csi,           // ESC [
  Ss3,           // ESC O
  LinuxConsole,  // ESC [ [ (the Linux console's F1-F5)
};

// The key a legacy sequence names, with the modifiers its form implies (rxvt's Shift+Up
// is CSI a, Ctrl+Up SS3 a).
struct LegacyKey {
  PcKey key;
  Modifiers implied = 0;
};
// CSI or SS3 followed by a final letter, the key number absent or 1 (CSI A, SS3 P, CSI Z).
std::optional<LegacyKey> letter_key(Introducer introducer, char final_byte);
// The readings of key sequences that differ between terminals.
enum class TerminalKeys : std::uint8_t {
  Xterm,  // xterm and most others: CSI 28~ and CSI 29~ are the Help and Menu keys
  Rxvt,   // rxvt and the Linux console: CSI 28~ and CSI 29~ are Shift+F5 and Shift+F6
  St,     // st: as xterm, but Insert and Delete (and Home and End with a modifier) arrive
          // as the editing controls they stand for, CSI 4 h and CSI P among them
};
// The readings for the terminal that TERM names (nothing or unknown: xterm's).
TerminalKeys terminal_keys(std::string_view term);

// CSI number ~ and rxvt's variants with the final $ (Shift), ^ (Ctrl) and @ (Ctrl+Shift).
std::optional<LegacyKey> numbered_key(TerminalKeys terminal, std::uint32_t number, char final_byte);

// st's editing keys outside keypad application mode: CSI, the key number absent or as
// given, and a final byte that is no key's elsewhere (CSI P, CSI 4 h, CSI 2 K, ...).
// Nothing for any other terminal.
std::optional<LegacyKey> editing_control_key(TerminalKeys terminal, std::uint32_t number,
                                             char final_byte);

// The digit of a keypad key with Num Lock on (Keypad0..Keypad9); nothing for other keys.
std::optional<std::uint8_t> keypad_digit(PcKey key);

// The kitty keyboard protocol's numbers for keys without a character (its functional
// keys, and 27, 13, 9, 127 for Esc, Enter, Tab, Backspace). Nothing for the others:
// F13 and above, media keys.
std::optional<PcKey> kitty_functional_key(std::uint32_t number);
// A kitty number of the keypad's block of digits and its point, with the digit of its
// place whichever key Num Lock made of it (KP_7 and KP_HOME are both 7; the point, KP_DECIMAL
// or KP_DELETE, has none); nothing for other numbers.
struct KeypadPlace {
  std::optional<std::uint8_t> digit;
};
std::optional<KeypadPlace> kitty_keypad_place(std::uint32_t number);
// Whether a kitty number is a left or right Alt key.
bool kitty_alt_key(std::uint32_t number);

}  // namespace psr::keys
