#include "timing/pause.hpp"

namespace psr {

void pause_seconds(double /*seconds*/, Keyboard& keyboard, Clock& /*clock*/, Machine& machine) {
  // Only the wait for a key (0 seconds) so far.
  keyboard.clear_key_down();
  while (!keyboard.key_down()) machine.wait_until(kForever);
}

}  // namespace psr
