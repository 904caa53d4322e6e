/*
 * Shows a caught ProgramError as one line on the screen, then throws ProgramEnd so that the caller
 * goes on to the end sequence.
 */
#include "frame/error_report.hpp"

#include <cstdlib>
#include <string>

namespace psr {

Text error_number_text(int value) {
  const std::string digits = std::to_string(std::abs(value));
  return (value < 0 ? "-" : " ") + digits;
}

void report_error(Runtime& runtime, const ProgramError& error) {
  TextScreen& screen = runtime.screen;
  // Comes before end_line, so that a pending wrap adds no second scroll and a new bottom row is
  // light grey on black.
  screen.reset_to_start_state();
  runtime.tones.drain();
  screen.end_line();
  // Code 5 from Locate reads "Error 5 at pgm-ctr: 3".
  screen.print_text("Error" + error_number_text(error.code));
  if (error.call != FailingCall::Unknown) {
    screen.print_text(" at pgm-ctr:" + error_number_text(static_cast<int>(error.call)));
  }
  end_program();
}

}  // namespace psr
