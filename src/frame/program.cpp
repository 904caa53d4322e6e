#include "frame/program.hpp"

#include "core/program_exit.hpp"
#include "frame/end_sequence.hpp"
#include "frame/error_report.hpp"
#include "frame/settings.hpp"
#include "game/game_flow.hpp"
#include "runtime/runtime.hpp"

namespace psr {
namespace {

// What the program needs at start, as address space it must be able to obtain: the
// stacks of the audio output's threads (8 MiB each by the system's default, two of them),
// the audio library's buffers, and a margin for the game's own few kilobytes. A process
// held below this would fail later, in the middle of a tune; it is refused at once.
constexpr std::size_t kProgramMemoryNeed = 24u << 20;

constexpr int kFirstSupportedOsVersion = 2;

// Writes a refusal text, exactly as it stands and with no line end, before anything else
// is shown.
int refuse(Machine& machine, std::string_view text) {
  machine.write_standard_output(text);
  return 0;
}

}  // namespace

int start_program(Machine& machine) {
  const Settings settings = read_settings(machine);
  if (machine.os_major_version() < kFirstSupportedOsVersion) return refuse(machine, "No DOS 2.0+");
  if (!machine.memory_available(kProgramMemoryNeed)) return refuse(machine, "Program too big");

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
  run_end_sequence(runtime);
  return 0;
}

}  // namespace psr
