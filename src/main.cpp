// psr: Paper-Scissors-Rock on the 80 x 25 colour text screen, in a terminal or a window.
#include <cstdio>
#include <memory>

#include "frame/command_line.hpp"
#include "frame/program.hpp"
#include "frame/window_start.hpp"
#include "machine/host/host_machine.hpp"
#include "machine/posix/host_facts.hpp"
#include "machine/posix/host_trace.hpp"
#include "machine/posix/session_bus.hpp"
#include "machine/posix/standard_descriptors.hpp"
#include "machine/terminal_machine/terminal_machine.hpp"
#include "machine/terminal_machine/terminal_refusal.hpp"
#include "machine/window/window_machine.hpp"

namespace {

// The one place the machine is chosen: the window when asked for, or where there is a
// display but no terminal; the terminal otherwise. Nothing when the game cannot be shown,
// said in one line on standard error.
std::unique_ptr<psr::HostMachine> chosen_machine(const psr::CommandLine& command_line) {
  if (command_line.window || (!psr::terminal_attached() && psr::display_named())) {
    return psr::open_window_machine(command_line.window_request);
  }
  if (const std::optional<std::string_view> refusal = psr::terminal_refusal()) {
    std::fwrite(refusal->data(), 1, refusal->size(), stderr);
    return nullptr;
  }
  return std::make_unique<psr::TerminalMachine>();
}

}  // namespace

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
  const std::unique_ptr<psr::HostMachine> machine = chosen_machine(command_line);
  if (!machine) return 1;
  const int status = psr::start_program(*machine, facts);
  machine->show_until_dismissed();
  return status;
}
