#include "frame/end_sequence.hpp"

namespace psr {

void run_end_sequence(Runtime& runtime, Machine& machine) {
  runtime.tones.finish();
  // The cursor stays where the last output left it.
  machine.present();
  machine.set_keyboard_handler(nullptr);
  machine.give_back();
}

}  // namespace psr
