#pragma once
// Keys by their place on the keyboard and the layout's text, as the PC keyboard gives
// them: the character and scan codes of the PC keyboard BIOS. A place is its USB HID usage
// on the keyboard page, which SDL's scancodes and the browsers' key codes both name one to
// one, so that every machine with a keyboard of its own reads keys the same way.
//
// - Keys beyond the typewriter keys (cursor block, function keys, Esc, Enter, the keypad)
//   take their codes from the BIOS table by modifier; the keypad follows Num Lock, which
//   Shift inverts, as on the PC.
// - A typewriter key gives the character its layout types (ä is 0x84), with the scan code
//   of its place on the keyboard. With Ctrl or Alt held it gives the BIOS's Ctrl or Alt
//   code of the letter the layout puts there. Right Alt is AltGr where the layout types
//   something else with it, Alt where it does not.
// - A key whose text has no code page byte, a key the BIOS has no code for under the
//   modifiers down, and Shift, Ctrl, Alt or a lock key alone only tell the PC that a key
//   went down. Ctrl+Pause, Ctrl+Scroll Lock and Ctrl+\ are Ctrl+Break, with Ctrl alone.
// - A key that repeats while it is down gives a press for every repeat.
// - Keypad digits typed with Alt down make the character of their number when Alt is let
//   go (see AltKeypadEntry); Ctrl with a keypad key gives its Ctrl code whatever Num Lock
//   says.
//
// Feed it the events in the order they come; a key's text follows its key-down, so a
// typewriter key waits for it until the next key or the end of the batch (flush).
// Pure; one thread.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/key_event.hpp"
#include "machine/pc/alt_keypad_entry.hpp"

namespace psr {

// A key's place: its USB HID usage on the keyboard page (4 is A, 58 F1, 226 left Alt).
using KeyUsage = std::uint16_t;

// The modifiers and locks in force with a key, as bits.
using KeyModifiers = std::uint8_t;
inline constexpr KeyModifiers kModShift = 1;
inline constexpr KeyModifiers kModCtrl = 2;
inline constexpr KeyModifiers kModLeftAlt = 4;
inline constexpr KeyModifiers kModRightAlt = 8;  // AltGr on layouts that have it
inline constexpr KeyModifiers kModNumLock = 16;
inline constexpr KeyModifiers kModCapsLock = 32;

class KeyPlaces {
 public:
  // A key went down or repeated. `layout_character` is the character the layout puts on
  // the key unshifted (0 when it is none).
  void key_down(KeyUsage usage, char32_t layout_character, KeyModifiers modifiers,
                std::vector<KeyEvent>& out);
  // A key was let go; only Alt's release can give a key.
  void key_up(KeyUsage usage, std::vector<KeyEvent>& out);
  // The layout's text for the last key.
  void text(std::string_view utf8, std::vector<KeyEvent>& out);
  // No more events for now: a key still waiting for text typed none.
  void flush(std::vector<KeyEvent>& out);

 private:
  struct AwaitingText {
    std::uint8_t scan_code;  // the key's place
    KeyEvent without_text;   // what the press is when no text comes
    char32_t alt_letter;     // with right Alt: the text that means Alt rather than AltGr
  };
  std::optional<AwaitingText> awaiting_;
  // The last press was complete without text: the text the system adds for it is not a key.
  bool drop_text_ = false;
  AltKeypadEntry alt_keypad_;
};

}  // namespace psr
