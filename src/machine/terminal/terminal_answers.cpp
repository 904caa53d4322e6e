/*
 * Sorts one complete control sequence by its marker, intermediate and final byte into an answer,
 * or gives nothing so that it can still be a key. It keeps no state, so the caller says whether a
 * cursor position is awaited.
 */
#include "machine/terminal/terminal_answers.hpp"

namespace psr {

std::optional<DecodedInput> terminal_answer(const ControlSequence& sequence,
                                            bool cursor_position_awaited) {
  const auto answer = [](DecodedInput::Kind kind, std::uint32_t first = 0,
                         std::uint32_t second = 0) {
    DecodedInput input;
    input.kind = kind;
    input.report = {first, second};
    return input;
  };
  const std::size_t fields = sequence.numbers.size();
  const auto number = [&](std::size_t field) {
    return field < fields ? sequence.numbers[field] : std::uint32_t{0};
  };

  if (sequence.private_marker == '?') {
    // Only the arrival of these two answers is passed on; their values are dropped and the report
    // stays 0, 0.
    if (sequence.intermediate == 0 && sequence.final_byte == 'u') {
      return answer(DecodedInput::Kind::KittyKeyboardFlags);
    }
    if (sequence.intermediate == 0 && sequence.final_byte == 'c') {
      return answer(DecodedInput::Kind::PrimaryDeviceAttributes);
    }
    if (sequence.intermediate == '$' && sequence.final_byte == 'y' && fields == 2 &&
        !sequence.sub_parameters) {
      return answer(DecodedInput::Kind::ModeReport, number(0), number(1));
    }
    // Any other '?' sequence stops here, so CSI ? 5 ; 1 R is no cursor position even while one is
    // awaited.
    return std::nullopt;
  }
  if (cursor_position_awaited && sequence.private_marker == 0 && sequence.intermediate == 0 &&
      sequence.final_byte == 'R' && fields == 2 && !sequence.sub_parameters && number(0) > 0 &&
      number(1) > 0) {
    return answer(DecodedInput::Kind::CursorPosition, number(0), number(1));
  }
  return std::nullopt;
}

}  // namespace psr
