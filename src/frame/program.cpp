#include "frame/program.hpp"

#include "core/program_exit.hpp"
#include "frame/end_sequence.hpp"
#include "frame/error_report.hpp"
#include "frame/settings.hpp"
#include "game/game_flow.hpp"
#include "runtime/runtime.hpp"

namespace psr {
namespace {

constexpr int kFirstSupportedOsVersion = 2;

// Writes a refusal text, exactly as it stands and with no line end, before anything else
// is shown.
int refuse(const SystemFacts& facts, std::string_view text) {
  facts.write_standard_output(text);
  return 0;
}

}  // namespace

int start_program(Machine& machine, const SystemFacts& facts) {
  const Settings settings = read_settings(facts);
  if (facts.os_major_version < kFirstSupportedOsVersion) return refuse(facts, "No DOS 2.0+");
  if (!facts.memory_available) return refuse(facts, "Program too big");

  // The display is 80 columns wide whatever the terminal: there is no 40-column start
  // mode to switch away from and back to.
  machine.take_over();
  Runtime runtime(machine);
  runtime.keyboard.use_standard_functions(settings.enhanced_keyboard == Setting::No);
  machine.set_keyboard_handler(&runtime.keyboard);
  try {
    try {
      runtime.keyboard.check_break();
      runtime.tones.reset();
      run_game(runtime);
    } catch (const ProgramError& error) {
      report_error(runtime, error);
    }
  } catch (const ProgramEnd&) {
  }
  run_end_sequence(runtime, machine);
  return 0;
}

}  // namespace psr
