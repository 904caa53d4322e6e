#include "console/keyboard.hpp"

#include <algorithm>
#include <iterator>

#include "core/program_exit.hpp"

namespace psr {
namespace {

// Scan codes (with character code 0) that only the enhanced keyboard functions deliver.
constexpr std::uint8_t kEnhancedOnlyScanCodes[] = {
    0x01,                                            // Alt+Esc
    0x0E,                                            // Alt+Backspace
    0x1A, 0x1B, 0x1C,                                // Alt+[  Alt+]  Alt+Enter
    0x27, 0x28, 0x29, 0x2B,                          // Alt+;  Alt+'  Alt+`  Alt+backslash
    0x33, 0x34, 0x35, 0x37,                          // Alt+,  Alt+.  Alt+/  Alt+keypad *
    0x4A, 0x4C, 0x4E,                                // Alt+keypad -, keypad 5, Alt+keypad +
    0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C,  // F11 F12 with Shift, Ctrl, Alt
    0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,  // Ctrl+Up ... Ctrl+keypad *
    0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3,  // Alt+cursor block
    0xA4, 0xA5, 0xA6,  // Alt+keypad /  Alt+Tab  Alt+keypad Enter
};

bool enhanced_only(const KeyEvent& event) {
  return event.char_code == 0 &&
         std::find(std::begin(kEnhancedOnlyScanCodes), std::end(kEnhancedOnlyScanCodes),
                   event.scan_code) != std::end(kEnhancedOnlyScanCodes);
}

}  // namespace

Keyboard::Keyboard(Machine& machine) : machine_(machine) {}

void Keyboard::on_key_event(const KeyEvent& event) {
  // A key pressed before the flag was last cleared had raised it already then; a
  // character made on a release comes with no press at all.
  const bool pressed_since_cleared = !event.pressed_at || *event.pressed_at >= key_down_cleared_at_;
  if (event.kind != KeyEvent::Kind::Composed && pressed_since_cleared) key_down_ = true;
  switch (event.kind) {
    case KeyEvent::Kind::Break:
      break_requested_ = true;
      return;
    case KeyEvent::Kind::PressOnly:
      return;
    case KeyEvent::Kind::Key:
    case KeyEvent::Kind::Composed:
      if (standard_functions_ && enhanced_only(event)) return;
      if (queue_count_ == kQueueCapacity) return;  // the BIOS drops keys beyond 15
      queue_[(queue_head_ + queue_count_) % kQueueCapacity] = {event.char_code, event.scan_code};
      ++queue_count_;
      return;
  }
}

void Keyboard::clear_key_down() {
  key_down_ = false;
  key_down_cleared_at_ = machine_.now();
}

bool Keyboard::take_from_queue(QueuedKey& key) {
  if (queue_count_ == 0) return false;
  key = queue_[queue_head_];
  queue_head_ = (queue_head_ + 1) % kQueueCapacity;
  --queue_count_;
  return true;
}

std::int16_t Keyboard::key_waiting() {
  if (!look_ahead_full_) look_ahead_full_ = take_from_queue(look_ahead_);
  return look_ahead_full_ ? -1 : 0;
}

KeyText Keyboard::read_key() {
  if (key_waiting() == 0) return {};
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
  while (key_waiting() == 0) machine_.wait_until(kForever);
}

}  // namespace psr
