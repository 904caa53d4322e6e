#include "machine/terminal_machine/terminal_machine.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "machine/posix/host_clock.hpp"
#include "machine/posix/raw_terminal.hpp"
#include "machine/posix/signals.hpp"
#include "machine/posix/standard_descriptors.hpp"
#include "machine/posix/terminal_description.hpp"
#include "machine/posix/terminal_give_back.hpp"

namespace psr {
namespace {

using posix::kNsPerMs;
using posix::kNsPerSecond;
constexpr TerminalSize kAssumedSize{VideoMemory::kColumns, VideoMemory::kRows};

// Autowrap off (the bottom-right cell must not scroll), Alt as an Esc prefix, the cursor
// hidden until the video memory shows it.
std::string hold_modes() {
  std::string bytes(kDefaultAttributes);
  for (const ModeBytes& mode : kGameModes) bytes += mode.set_in_game ? mode.set : mode.reset;
  return bytes;
}

}  // namespace

bool terminal_attached() {
  return isatty(STDIN_FILENO) == 1 && posix::open_for_reading(STDIN_FILENO) &&
         isatty(STDOUT_FILENO) == 1 && posix::open_for_writing(STDOUT_FILENO);
}

TerminalMachine::~TerminalMachine() {
  give_back();
}

void TerminalMachine::take_over() {
  if (held_) return;
  signal_stack_.emplace();
  const posix::TerminalDescription terminal = posix::describe_terminal();
  renderer_.emplace(terminal.capabilities, terminal.glyphs);
  decoder_ = KeyDecoder{terminal.keys, terminal.typed_characters};
  alt_through_multiplexer_ = terminal.alt_through_multiplexer;
  events_.open(input_fd_);
  posix::install_signal_handlers(events_.signal_notify_fd());
  size_ = posix::window_size(output_fd_).value_or(kAssumedSize);
  held_ = true;
  kitty_ = KittyKeyboard::Unknown;
  session_ = TerminalSession{};
  resize_ = ResizeFollower{};
  for (const ModeBytes& mode : kGameModes) posix::set_give_back_mode(mode.mode, ModeFound::Unknown);
  hold_terminal(HoldFrom::Start, {});
  push_scrollback_when_answered();

  // The output's thread sets its own mask, whatever this thread's: every signal acted on
  // here blocked, so that it reaches this thread, and the faults not, so that a fault in
  // it still gives the terminal back.
  speaker_.start();
}

void TerminalMachine::hold_terminal(HoldFrom from, std::string_view then) {
  // From the start the questions go first, so that the answers tell the terminal as found;
  // raw mode is on before they are written, so that no answer is echoed.
  std::string bytes = from == HoldFrom::Start ? TerminalSession::questions() : std::string{};
  bytes += hold_modes();
  // Continued without having been stopped by us, the terminal is still armed: the
  // standard error saved and the kitty flags pushed must not be taken a second time.
  const bool armed = posix::terminal_taken();
  posix::set_give_back_cursor(video().cursor_row + 1, video().cursor_column + 1);
  // Whatever signal ends the process while raw mode is taken (in the background the
  // process is stopped in the middle of it until it is in the foreground) finds the take
  // known to the restore, which puts back the line discipline if the mode has changed.
  if (!armed) posix::begin_terminal_take();
  if (from == HoldFrom::Start) {
    posix::take_raw_mode(input_fd_);
  } else {
    posix::reapply_raw_mode();
  }
  if (!armed) {
    posix::arm_terminal_give_back(output_fd_, posix::point_stderr_away());
    if (kitty_ == KittyKeyboard::Speaks) {
      bytes += kKittyKeyboardFlags.open;
      posix::set_give_back_kitty_pushed(true);
    }
    if (alt_through_multiplexer_ != nullptr) {
      bytes += alt_through_multiplexer_->open;
      posix::set_give_back_through_multiplexer(alt_through_multiplexer_);
    }
  }
  bytes += then;
  if (from == HoldFrom::Start) session_.asked(clock_.ns() / kNsPerMs);
  write_terminal(bytes);
  renderer_->invalidate();
}

void TerminalMachine::give_back() {
  release(Release::Answers);
}

void TerminalMachine::release(Release how) {
  if (!held_) return;
  if (how == Release::Answers) read_answers_owed();
  if (how == Release::Answers && !resize_.waiting()) {
    std::string frame = renderer_->render_last(video(), size_);  // never with the size notice
    park_cursor(frame);
    write_terminal(frame);
  }
  held_ = false;
  posix::give_back_terminal();
  posix::uninstall_signal_handlers();
  signal_stack_.reset();
  events_.close();
  // After the terminal: the player has it back while the last sound plays out.
  speaker_.stop();
}

void TerminalMachine::present() {
  // While a resize is followed nothing is drawn: the cursor must stay where it was left.
  if (!held_ || resize_.waiting()) return;
  std::string frame = renderer_->render(video(), size_);
  park_cursor(frame);
  write_terminal(frame);
  posix::set_give_back_cursor(video().cursor_row + 1, video().cursor_column + 1);
}

void TerminalMachine::write_terminal(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!posix::write_fully(output_fd_, bytes.data(), bytes.size()) && held_) end_on_hang_up();
}

void TerminalMachine::prepare_to_wait() {
  if (deferred_signals_.resized || deferred_signals_.stop || deferred_signals_.continued) {
    act_on_signals();
  }
}

bool TerminalMachine::deciding_key_pressed_before(Cycles instant) const {
  // A key pressed before the instant is handed over before the wait returns for it:
  // bytes still undecided then (a lone Esc) are given their timeout, once.
  const std::optional<std::int64_t> instant_ns = posix::ns_from_cycles(instant);
  const std::optional<std::int64_t> held_since_ns = decoder_.held_since_ns();
  return instant_ns && held_since_ns && *held_since_ns < *instant_ns &&
         clock_.ns() < *instant_ns + KeyDecoder::kEscTimeoutNs;
}

void TerminalMachine::sleep_for_input(Cycles wake_at) {
  const std::int64_t now_ns = clock_.ns();
  std::optional<std::int64_t> timeout_ns;
  if (const std::optional<std::int64_t> wake_ns = posix::ns_from_cycles(wake_at)) {
    timeout_ns = std::max<std::int64_t>(*wake_ns - now_ns, 0);
  }
  if (const std::optional<std::int64_t> esc_ns = decoder_.deadline_ns()) {
    if (now_ns >= *esc_ns) {
      decoder_.expire(decoded_);
      dispatch_decoded();
      return;
    }
    if (!timeout_ns || *esc_ns - now_ns < *timeout_ns) timeout_ns = *esc_ns - now_ns;
  }
  limit_to_answer_deadline(now_ns, timeout_ns);

  const posix::EventWait::Ready ready = events_.wait(timeout_ns);
  if (ready.signals) act_on_signals();
  if (ready.input && held_) read_input(clock_.ns());
}

void TerminalMachine::read_input(std::int64_t now_ns, std::size_t most_bytes) {
  std::uint8_t buffer[kReadBytes];
  const ssize_t count = read(input_fd_, buffer, std::min(most_bytes, sizeof buffer));
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // In raw mode a read returns at least one byte; nothing at all means the terminal hung
  // up, and an error means it is gone.
  if (count <= 0) end_on_hang_up();
  decoder_.feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)), now_ns,
                decoded_);
  dispatch_decoded();
}

void TerminalMachine::dispatch_decoded() {
  for (const DecodedInput& input : decoded_) {
    switch (input.kind) {
      case DecodedInput::Kind::Key: {
        KeyEvent key = input.key;
        key.pressed_at = posix::cycles_from_ns(input.first_byte_ns);
        deliver(key);
        break;
      }
      case DecodedInput::Kind::KittyKeyboardFlags:
        if (kitty_ == KittyKeyboard::Unknown && held_) {
          kitty_ = KittyKeyboard::Speaks;
          // Known to the restore before they are pushed: popping flags never pushed does
          // nothing, flags pushed and never popped stay with the shell.
          posix::set_give_back_kitty_pushed(true);
          write_terminal(kKittyKeyboardFlags.open);
        }
        break;
      case DecodedInput::Kind::PrimaryDeviceAttributes:
        if (kitty_ == KittyKeyboard::Unknown) kitty_ = KittyKeyboard::Silent;
        take_answer(input);
        break;
      case DecodedInput::Kind::CursorPosition:
      case DecodedInput::Kind::ModeReport:
        take_answer(input);
        break;
    }
  }
  decoded_.clear();
}

void TerminalMachine::act_on_signals() {
  posix::EventWait::Signals signals = deferred_signals_;
  deferred_signals_ = {};
  signals.then(events_.take_signals());
  if (!held_) return;
  // Stopped for as long as a stop request is the last word: one that comes as the
  // process is continued stops it again, and a continue that comes on its own before the
  // stop takes effect cancels it.
  while (signals.stop) {
    posix::give_back_terminal();
    signals.then(events_.take_signals());
    if (!signals.stop) break;
    posix::stop_process();
    // Continued: the shell may have used the terminal meanwhile. The continue signal that
    // ended the stop is reported too, and is answered by the repaint below.
    signals.then(events_.take_signals());
  }
  // Given back above, or continued without having been stopped by us: taken (again).
  if (signals.continued) {
    hold_terminal(HoldFrom::Continue, TerminalSession::kClearPage);
    resize_.parked_at(1);
  }
  if (signals.continued || signals.resized) {
    size_ = posix::window_size(output_fd_).value_or(kAssumedSize);
    if (signals.resized && follow_resize()) return;
    renderer_->invalidate();
    present();
  }
}

void TerminalMachine::end_on_hang_up() {
  release(Release::AtOnce);
  posix::end_process_by_signal(SIGHUP);
}

}  // namespace psr
