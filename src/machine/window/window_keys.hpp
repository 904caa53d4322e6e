#pragma once
// Keys of a window as the PC keyboard gives them: SDL's scancodes (the key's place on the
// keyboard) and the layout's text, turned into the character and scan codes of the PC
// keyboard BIOS.
//
// - Keys beyond the typewriter keys (cursor block, function keys, Esc, Enter, the keypad)
//   take their codes from the BIOS table by modifier; the keypad follows Num Lock, which
//   Shift inverts, as on the PC.
// - A typewriter key gives the character its layout types (SDL's text input: ä is 0x84),
//   with the scan code of its place on the keyboard. With Ctrl or Alt held it gives the
//   BIOS's Ctrl or Alt code of the letter the layout puts there. Right Alt is AltGr where
//   the layout types something else with it, Alt where it does not.
// - A key whose text has no code page byte, a key the BIOS has no code for under the
//   modifiers held, and Shift, Ctrl, Alt or a lock key alone only tell the PC that a key
//   went down. Ctrl+Pause, Ctrl+Scroll Lock and Ctrl+\ are Ctrl+Break.
// - A held key repeats as the system repeats it: every repeat is a press.
// - Keypad digits typed with Alt held make the character of their number when Alt is let
//   go (see AltKeypadEntry); Ctrl with a keypad key gives its Ctrl code whatever Num Lock
//   says.
//
// Feed it the events in the order SDL delivers them; a key's text follows its key-down,
// so a typewriter key waits for it until the next key or the end of the batch (flush).
// Pure; one thread.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/key_event.hpp"
#include "machine/pc/alt_keypad_entry.hpp"

namespace psr {

class WindowKeys {
 public:
  // A key went down or repeated; `modifiers` is SDL's modifier state (KMOD_*) with it.
  void key_down(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers,
                std::vector<KeyEvent>& out);
  // A key was let go; only Alt's release can give a key.
  void key_up(SDL_Scancode scancode, std::vector<KeyEvent>& out);
  // The layout's text for the last key (UTF-8).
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
