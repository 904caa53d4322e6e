// psr: Paper-Scissors-Rock on the 80 x 25 colour text screen, in a terminal or a window.
#include <cstdio>

#include "frame/command_line.hpp"
#include "frame/program.hpp"
#include "machine/posix/host_facts.hpp"
#include "machine/posix/host_trace.hpp"
#include "machine/posix/session_bus.hpp"
#include "machine/posix/standard_descriptors.hpp"
#include "machine/terminal_machine/terminal_machine.hpp"
#include "machine/terminal_machine/terminal_refusal.hpp"
#include "machine/window/window_machine.hpp"

int main(int argc, char* argv[]) {
  if (!psr::posix::open_missing_standard_descriptors()) return 1;
  psr::posix::keep_libraries_from_starting_a_session_bus();
  const psr::CommandLine command_line = psr::read_command_line(argc, argv);
  if (command_line.answer) return psr::deliver(*command_line.answer);
  const psr::SystemFacts facts =
      psr::posix::host_facts(psr::kProgramMemoryNeed, psr::kSettingNames);
  if (const auto trace = psr::posix::start_trace(facts.setting(psr::kTraceSetting)); !trace) {
    std::fprintf(stderr, "psr: %s\n", trace.error().c_str());
    return 1;
  }
  if (command_line.window || (!psr::terminal_attached() && psr::display_named())) {
    return psr::run_in_window(command_line.window_request, facts);
  }
  if (const std::optional<std::string_view> refusal = psr::terminal_refusal()) {
    std::fwrite(refusal->data(), 1, refusal->size(), stderr);
    return 1;
  }
  psr::TerminalMachine machine;
  return psr::start_program(machine, facts);
}
