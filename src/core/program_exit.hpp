#pragma once
// The two ways control leaves the game from deep inside it. Both are thrown, never
// returned, and caught only at the top of the program start:
//   ProgramEnd    - the end sequence is to run (after the farewell, or on Ctrl+Break);
//   ProgramError  - an operation was given a value it cannot accept; the error report
//                   runs, then the end sequence.
// Using exceptions keeps the end sequence in one place and lets a test run many programs
// in one process.
#include <cstdint>

namespace psr {

struct ProgramEnd {};

// Stable numbers that name the call that failed, for the error line's " at pgm-ctr:".
enum class FailingCall : std::uint16_t {
  Unknown = 0,
  SetWidth = 1,
  SetColors = 2,
  Locate = 3,
  CharText = 4,
  Concat = 5,
  PlayTune = 6,
  PauseSeconds = 7,
};

struct ProgramError {
  std::int16_t code;  // 5 value out of range, 7 no storage, 15 text too long
  FailingCall call = FailingCall::Unknown;
};

// Error codes raised by the operations of the system.
inline constexpr std::int16_t kErrorOutOfRange = 5;
inline constexpr std::int16_t kErrorNoStorage = 7;
inline constexpr std::int16_t kErrorTextTooLong = 15;

[[noreturn]] inline void raise_error(std::int16_t code, FailingCall call = FailingCall::Unknown) {
  throw ProgramError{code, call};
}
[[noreturn]] inline void end_program() {
  throw ProgramEnd{};
}

}  // namespace psr
