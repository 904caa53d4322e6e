#pragma once
// The command line. --help and --version answer at once and end the program before
// anything touches the terminal; the window options choose where the game runs; any other
// argument is refused, so that a mistyped option never starts the game by surprise.
#include <optional>
#include <string>

#include "frame/window_start.hpp"

namespace psr {

// What the program answers instead of playing, and the status it then ends with.
struct CommandLineAnswer {
  std::string standard_output;
  std::string standard_error;
  int exit_status = 0;
};

inline constexpr int kExitUsageError = 2;  // the usual status for a command line refused

struct CommandLine {
  std::optional<CommandLineAnswer> answer;  // when given, the game does not run
  bool window = false;                      // --window
  WindowRequest window_request;             // --font FILE, --aspect=4:3
};

// The arguments are read in order; the first of --help, --version or an argument not
// known decides the answer.
CommandLine read_command_line(int argc, const char* const argv[]);

// Writes the answer to standard output and standard error and returns its exit status, or
// 1 when the answer could not be written (a full disk, a closed pipe).
int deliver(const CommandLineAnswer& answer);

}  // namespace psr
