#pragma once
// AltKeypadEntry: a character typed by its number, as the PC keyboard BIOS builds it while
// Alt is held and digits are typed on the keypad (Alt, 8, 9, let go of Alt: "Y").
//
// Each keypad digit pressed with Alt held (Num Lock on or off, the repeats of a held digit
// too) adds to the number, kept modulo 256 as the BIOS keeps it in one byte; any other key
// pressed meanwhile starts it again. Letting go of Alt gives the character of that number
// with scan code 0, queued without a press (a release is none), and nothing when the
// number is 0, which the BIOS cannot tell from no number at all. Only a reader that sees Alt let go
// can build it: the window, and terminals that speak the kitty keyboard protocol. Pure; one thread.
#include <cstdint>
#include <optional>

#include "machine/key_event.hpp"

namespace psr {

class AltKeypadEntry {
 public:
  void digit(std::uint8_t value) { number_ = static_cast<std::uint8_t>(number_ * 10 + value); }
  void other_key() { number_ = 0; }
  std::optional<KeyEvent> alt_released() {
    const std::uint8_t number = number_;
    number_ = 0;
    if (number == 0) return std::nullopt;
    return KeyEvent::composed(number);
  }

 private:
  std::uint8_t number_ = 0;
};

}  // namespace psr
