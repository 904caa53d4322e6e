#pragma once
// Keys of a window as SDL reports them, handed to the keyboard's places (KeyPlaces), which
// make the PC's codes of them. SDL's scancodes are USB HID usages; its key codes give the
// layout's character for a key, its modifier state the modifiers and locks.
//
// Feed it the events in the order SDL delivers them. Pure; one thread.
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "machine/key_event.hpp"
#include "machine/text_mode/key_places.hpp"

namespace psr {

class WindowKeys {
 public:
  // A key went down or repeated; `modifiers` is SDL's modifier state (KMOD_*) with it.
  void key_down(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers,
                std::vector<KeyEvent>& out);
  // A key was let go; only Alt's release can give a key.
  void key_up(SDL_Scancode scancode, std::vector<KeyEvent>& out);
  // The layout's text for the last key (UTF-8).
  void text(std::string_view utf8, std::vector<KeyEvent>& out) { places_.text(utf8, out); }
  // No more events for now: a key still waiting for text typed none.
  void flush(std::vector<KeyEvent>& out) { places_.flush(out); }

 private:
  KeyPlaces places_;
};

}  // namespace psr
