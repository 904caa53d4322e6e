#pragma once
// The terminal's answers to the terminal machine's queries, told apart from keys.
//
// Answers arrive in the same byte stream as the keys, as control sequences of the same
// grammar; the key decoder reads each sequence whole and asks here before it looks the
// sequence up as a key. Pure.
//
//   CSI ? flags u             the kitty keyboard flags (asked with CSI ? u)
//   CSI ? attributes... c     primary device attributes (asked with CSI c; every terminal)
//   CSI row ; column R        the cursor position (asked with CSI 6 n), 1-based
//   CSI ? mode ; state $ y    a private mode's state (asked with CSI ? mode $ p): 0 the
//                             terminal does not know the mode, 1 set, 2 reset, 3 set for
//                             good, 4 reset for good
//
// The cursor position has the shape of a modified F3 key in xterm (CSI 1 ; 2 R is
// Shift+F3), so it counts as an answer only while one is awaited.
#include <cstdint>
#include <optional>
#include <span>

#include "machine/terminal/key_decoder.hpp"

namespace psr {

// One complete CSI sequence as the decoder read it.
struct ControlSequence {
  std::uint8_t private_marker = 0;  // one of < = > ? before the parameters, or 0
  std::uint8_t intermediate = 0;    // the intermediate byte before the final one, or 0
  std::uint8_t final_byte = 0;
  std::span<const std::uint32_t> numbers;  // the first value of each ';' field
  bool sub_parameters = false;             // some field held ':' values
};

std::optional<DecodedInput> terminal_answer(const ControlSequence& sequence,
                                            bool cursor_position_awaited);

}  // namespace psr
