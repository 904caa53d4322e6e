#pragma once
// Keyboard: the keyboard event and the keyboard services as the program sees them.
//
// The machine calls on_key_event() for every key press (on the program's thread, inside
// its waits): each press raises the key-down flag that ends a timed pause (a press the
// machine hands over late counts at the instant it was made), Ctrl+Break
// becomes the break request instead of a key, and every other key with a code is queued,
// 15 at most as in the PC BIOS (further keys are dropped). key_waiting() and read_key()
// never wait; wait_for_key() sleeps until a key is waiting.
#include <array>
#include <cstdint>

#include "core/text.hpp"
#include "machine/machine.hpp"

namespace psr {

// One key press as a text: empty when none was waiting, one byte (the character code),
// or two bytes (0, then the PC keyboard scan code) for a key without a character code.
using KeyText = Text;

class Keyboard final : public KeyboardHandler {
 public:
  static constexpr std::size_t kQueueCapacity = 15;

  explicit Keyboard(Machine& machine);

  void on_key_event(const KeyEvent& event) override;

  // -1 while a key is waiting, 0 when none; takes nothing away (moves it into the
  // look-ahead).
  std::int16_t key_waiting();
  // The oldest waiting key, or the empty text; acts on a pending break request first.
  KeyText read_key();
  // On a pending break request: discards every waiting key and ends the program.
  void check_break();
  // Sleeps until a key is waiting.
  void wait_for_key();

  // The standard keyboard functions instead of the enhanced ones: keys that only an
  // enhanced keyboard delivers (F11, F12, Ctrl and Alt with the cursor block, ...) are
  // then not queued, though their press is still seen.
  void use_standard_functions(bool standard) { standard_functions_ = standard; }

  bool key_down() const { return key_down_; }
  // From now on only keys pressed from now on raise the flag, even those handed over late.
  void clear_key_down();
  bool break_requested() const { return break_requested_; }

 private:
  struct QueuedKey {
    std::uint8_t char_code;
    std::uint8_t scan_code;
  };
  bool take_from_queue(QueuedKey& key);

  Machine& machine_;
  std::array<QueuedKey, kQueueCapacity> queue_{};
  std::size_t queue_head_ = 0;
  std::size_t queue_count_ = 0;
  bool look_ahead_full_ = false;
  QueuedKey look_ahead_{};
  bool key_down_ = false;
  Cycles key_down_cleared_at_ = 0;
  bool break_requested_ = false;
  bool standard_functions_ = false;
};

}  // namespace psr
