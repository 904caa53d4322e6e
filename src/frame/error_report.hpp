#pragma once
// The report of a failed operation: "Error", the code and, where known, the place of the
// failing call, in light grey on black on the row below the cursor; then the program ends.
#include "core/program_exit.hpp"
#include "runtime/runtime.hpp"

namespace psr {

[[noreturn]] void report_error(Runtime& runtime, const ProgramError& error);

// A number as the error line writes it: a space (a minus sign when negative), then the
// digits with no leading zeros.
Text error_number_text(int value);

}  // namespace psr
