#include "machine/window/window_keys.hpp"

namespace psr {
namespace {

constexpr KeyUsage kRightAltUsage = SDL_SCANCODE_RALT;

bool held(std::uint16_t modifiers, SDL_Keymod bits) {
  return (modifiers & bits) != 0;
}

KeyModifiers key_modifiers(std::uint16_t modifiers) {
  KeyModifiers mods = 0;
  if (held(modifiers, KMOD_SHIFT)) mods |= kModShift;
  if (held(modifiers, KMOD_CTRL)) mods |= kModCtrl;
  if (held(modifiers, KMOD_LALT)) mods |= kModLeftAlt;
  if (held(modifiers, static_cast<SDL_Keymod>(KMOD_RALT | KMOD_MODE))) mods |= kModRightAlt;
  if (held(modifiers, KMOD_NUM)) mods |= kModNumLock;
  if (held(modifiers, KMOD_CAPS)) mods |= kModCapsLock;
  return mods;
}

// The character a key code stands for; SDL marks the keys that have none.
char32_t layout_character(SDL_Keycode keycode) {
  return keycode > 0 && keycode < 0x110000 ? static_cast<char32_t>(keycode) : 0;
}

}  // namespace

void WindowKeys::key_down(SDL_Scancode scancode, SDL_Keycode keycode, std::uint16_t modifiers,
                          std::vector<KeyEvent>& out) {
  // SDL's own key for AltGr, where a layout has one, has no USB HID usage: to the PC it is
  // the right Alt it stands beside.
  const KeyUsage usage =
      scancode == SDL_SCANCODE_MODE ? kRightAltUsage : static_cast<KeyUsage>(scancode);
  places_.key_down(usage, layout_character(keycode), key_modifiers(modifiers), out);
}

void WindowKeys::key_up(SDL_Scancode scancode, std::vector<KeyEvent>& out) {
  // AltGr let go is no Alt let go: it never took part in typing a character by number.
  if (scancode == SDL_SCANCODE_MODE) return;
  places_.key_up(static_cast<KeyUsage>(scancode), out);
}

}  // namespace psr
