#include "machine/host/host_machine.hpp"

#include <utility>

namespace psr {

void HostMachine::set_keyboard_handler(KeyboardHandler* handler) {
  keyboard_ = handler;
  if (handler == nullptr) return;
  // Taken out first: a handler that sets another handler must not see a key twice.
  const std::vector<KeyEvent> typed = std::exchange(typed_ahead_, {});
  for (const KeyEvent& key : typed) handler->on_key_event(key);
}

void HostMachine::deliver(const KeyEvent& key) {
  ++keys_delivered_;
  if (keyboard_ != nullptr) {
    keyboard_->on_key_event(key);
  } else {
    typed_ahead_.push_back(key);
  }
}

void HostMachine::wait_until(Cycles deadline) {
  host_speaker_.tell();
  prepare_to_wait();
  present();
  for (;;) {
    const Cycles now = host_clock_.now();
    if (now >= deadline && !deciding_key_pressed_before(deadline)) return;
    const std::uint64_t delivered_before = keys_delivered_;
    // Past the deadline only the key being decided is waited for, and the machine wakes
    // for that itself.
    sleep_for_input(now < deadline ? deadline : kForever);
    if (keys_delivered_ != delivered_before) return;
  }
}

}  // namespace psr
