#include "frame/program.hpp"

#include "core/program_exit.hpp"
#include "frame/error_report.hpp"
#include "game/game_flow.hpp"
#include "runtime/runtime.hpp"

namespace psr {
namespace {

// The end sequence: the display keeps what the game left on it.
int end_sequence(Machine& machine) {
  machine.present();
  machine.give_back();
  return 0;
}

}  // namespace

int start_program(Machine& machine) {
  machine.take_over();
  Runtime runtime(machine);
  machine.set_keyboard_handler(&runtime.keyboard);
  try {
    try {
      runtime.keyboard.check_break();
      run_game(runtime);
    } catch (const ProgramError& error) {
      report_error(runtime, error);
    }
  } catch (const ProgramEnd&) {
  }
  machine.set_keyboard_handler(nullptr);
  return end_sequence(machine);
}

}  // namespace psr
