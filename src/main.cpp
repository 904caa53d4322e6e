// psr: Paper-Scissors-Rock on the 80 x 25 colour text screen, in a terminal.
#include <cstdio>

#include "frame/program.hpp"
#include "machine/posix/standard_descriptors.hpp"
#include "machine/terminal/terminal_machine.hpp"

int main() {
  if (!psr::posix::open_missing_standard_descriptors()) return 1;
  if (!psr::terminal_attached()) {
    std::fputs("psr: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  psr::TerminalMachine machine;
  return psr::start_program(machine);
}
