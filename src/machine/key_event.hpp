#pragma once
// One key press as the keyboard hardware reports it, after the terminal's input has been
// decoded. The machine hands these to the installed KeyboardHandler.
#include <cstdint>
#include <optional>

#include "machine/cycles.hpp"

namespace psr {

struct KeyEvent {
  enum class Kind : std::uint8_t {
    Key,  // a key with a character code and/or scan code: queued for the program
    // A press the PC has no code for: it tells the program that a key went down and queues
    // nothing (Shift, Ctrl or Alt alone, a lock key, a character or key the PC lacks).
    PressOnly,
    Break,  // Ctrl+Break: becomes the break request, never a queued key
    // A character made on a key's release (Alt let go after digits typed on the keypad):
    // queued, but no press, as a release is none.
    Composed,
  };
  Kind kind = Kind::Key;
  // As the PC keyboard BIOS delivers them: character code 0 means "no character, see the
  // scan code" (cursor keys, function keys, Alt+key). Ordinary characters carry scan 0.
  std::uint8_t char_code = 0;
  std::uint8_t scan_code = 0;
  // When the key went down, in machine time, where that was before it was handed over: a
  // machine that can tell what a byte was only later (a lone Esc from a terminal) says
  // when it arrived. None: as it is handed over.
  std::optional<Cycles> pressed_at;

  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;

  static constexpr KeyEvent character(std::uint8_t code) { return {Kind::Key, code, 0, {}}; }
  static constexpr KeyEvent extended(std::uint8_t scan) { return {Kind::Key, 0, scan, {}}; }
  static constexpr KeyEvent press_only() { return {Kind::PressOnly, 0, 0, {}}; }
  static constexpr KeyEvent ctrl_break() { return {Kind::Break, 0, 0, {}}; }
  static constexpr KeyEvent composed(std::uint8_t code) { return {Kind::Composed, code, 0, {}}; }
};

}  // namespace psr
