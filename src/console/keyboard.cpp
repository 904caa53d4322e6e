#include "console/keyboard.hpp"

#include "core/program_exit.hpp"

namespace psr {

Keyboard::Keyboard(Machine& machine) : machine_(machine) {}

void Keyboard::on_key_event(const KeyEvent& event) {
  key_down_ = true;
  switch (event.kind) {
    case KeyEvent::Kind::Break:
      break_requested_ = true;
      return;
    case KeyEvent::Kind::Modifier:
      return;
    case KeyEvent::Kind::Key:
      if (queue_count_ == kQueueCapacity) return;  // the BIOS drops keys beyond 15
      queue_[(queue_head_ + queue_count_) % kQueueCapacity] = {event.char_code, event.scan_code};
      ++queue_count_;
      return;
  }
}

bool Keyboard::take_from_queue(QueuedKey& key) {
  if (queue_count_ == 0) return false;
  key = queue_[queue_head_];
  queue_head_ = (queue_head_ + 1) % kQueueCapacity;
  --queue_count_;
  return true;
}

bool Keyboard::key_waiting() {
  if (!look_ahead_full_) look_ahead_full_ = take_from_queue(look_ahead_);
  return look_ahead_full_;
}

KeyText Keyboard::read_key() {
  if (!key_waiting()) return {};
  check_break();
  look_ahead_full_ = false;
  // The enhanced keyboard's separate cursor block answers character code 0xE0; with a
  // scan code it is a key without a character, typed as a character it stays 0xE0.
  const bool no_character =
      look_ahead_.char_code == 0 || (look_ahead_.char_code == 0xE0 && look_ahead_.scan_code != 0);
  if (no_character) return KeyText{'\0', static_cast<char>(look_ahead_.scan_code)};
  return KeyText(1, static_cast<char>(look_ahead_.char_code));
}

void Keyboard::check_break() {
  if (!break_requested_) return;
  break_requested_ = false;
  look_ahead_full_ = false;
  queue_count_ = 0;
  end_program();
}

void Keyboard::wait_for_key() {
  while (!key_waiting()) machine_.wait_until(kForever);
}

}  // namespace psr
