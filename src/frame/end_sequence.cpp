#include "frame/end_sequence.hpp"

namespace psr {

void run_end_sequence(Runtime& runtime) {
  runtime.tones.finish();
  // The cursor stays where the last output left it.
  runtime.machine.present();
  runtime.machine.set_keyboard_handler(nullptr);
  runtime.machine.give_back();
}

}  // namespace psr
