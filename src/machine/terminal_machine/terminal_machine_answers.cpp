// The terminal machine's side of the conversation with the terminal: the answers to its
// questions read as they come, the scrollback push they decide at the start, the resize
// that waits for the cursor position, and the answers still owed read before the end.
#include <algorithm>
#include <string>

#include "machine/posix/raw_terminal.hpp"
#include "machine/posix/terminal_give_back.hpp"
#include "machine/terminal_machine/terminal_machine.hpp"

namespace psr {
namespace {

using posix::kNsPerMs;
constexpr std::string_view kAskCursorPosition = "\x1b[6n";
constexpr std::string_view kCursorHome = "\x1b[H";

}  // namespace

void TerminalMachine::push_scrollback_when_answered() {
  decoder_.expect_cursor_position(true);
  await_answers(
      [](const TerminalMachine& machine) {
        return machine.session_.cursor_settled(machine.clock_.ns() / kNsPerMs);
      },
      session_.cursor_deadline_ms() * kNsPerMs);
  write_terminal(session_.scrollback_push(size_));
  resize_.parked_at(1);
}

void TerminalMachine::take_answer(const DecodedInput& input) {
  // The attributes answer the start's questions last: a cursor position not come by then
  // never will. One asked after a resize meanwhile is still awaited.
  if (input.kind == DecodedInput::Kind::PrimaryDeviceAttributes && !session_.reports_cursor() &&
      !resize_.waiting()) {
    decoder_.expect_cursor_position(false);
  }
  if (session_.take(input)) {
    if (input.kind == DecodedInput::Kind::ModeReport) {
      for (const ModeBytes& mode : kGameModes) {
        posix::set_give_back_mode(mode.mode, session_.found(mode.mode));
      }
    }
    return;
  }
  if (input.kind != DecodedInput::Kind::CursorPosition || !resize_.waiting()) return;
  // A resize whose signal has not been taken yet may have moved the lines after the
  // answer was given, or before: the answer tells nothing certain, so ask once more.
  const TerminalSize size = posix::window_size(output_fd_).value_or(size_);
  if (size != size_) {
    size_ = size;
    resize_.resized(clock_.ns() / kNsPerMs);
  }
  const ResizeFollower::Outcome outcome =
      resize_.answered(static_cast<int>(input.report.first), clock_.ns() / kNsPerMs);
  if (outcome.ask_again) {
    ask_cursor_position();
  } else if (!resize_.waiting()) {
    repaint_after_resize(outcome.lines_to_push);
  }
}

void TerminalMachine::await_answers(bool (*settled)(const TerminalMachine&),
                                    std::int64_t deadline_ns, std::size_t read_bytes) {
  while (!settled(*this)) {
    const std::int64_t now_ns = clock_.ns();
    if (now_ns >= deadline_ns) return;
    const posix::EventWait::Ready ready = events_.wait(deadline_ns - now_ns);
    // The signals are acted on at the game's next wait: a stop before the scrollback push
    // must not clear the screen, say.
    if (ready.signals) {
      const posix::EventWait::Signals signals = events_.take_signals();
      deferred_signals_.then(signals);
      if (signals.resized) size_ = posix::window_size(output_fd_).value_or(size_);
    }
    if (ready.input) read_input(clock_.ns(), read_bytes);
  }
}

bool TerminalMachine::follow_resize() {
  if (!session_.reports_cursor()) return false;
  if (resize_.resized(clock_.ns() / kNsPerMs)) ask_cursor_position();
  return true;
}

void TerminalMachine::ask_cursor_position() {
  decoder_.expect_cursor_position(true);
  write_terminal(kAskCursorPosition);
}

void TerminalMachine::repaint_after_resize(int lines_to_push) {
  if (lines_to_push > 0) write_terminal(TerminalSession::lines_pushed(size_.rows, lines_to_push));
  renderer_->invalidate();
  present();
}

void TerminalMachine::limit_to_answer_deadline(std::int64_t now_ns,
                                               std::optional<std::int64_t>& timeout_ns) {
  const std::optional<std::int64_t> deadline_ms = resize_.deadline_ms();
  if (!deadline_ms) return;
  const std::int64_t deadline_ns = *deadline_ms * kNsPerMs;
  if (now_ns >= deadline_ns) {
    resize_.gave_up();
    decoder_.expect_cursor_position(false);
    repaint_after_resize(0);
    return;
  }
  if (!timeout_ns || deadline_ns - now_ns < *timeout_ns) timeout_ns = deadline_ns - now_ns;
}

void TerminalMachine::park_cursor(std::string& frame) {
  if (frame.empty()) return;
  const bool cursor_shown = video().cursor_visible && video().cursor_row >= 0 &&
                            video().cursor_row < std::min(size_.rows, VideoMemory::kRows) &&
                            video().cursor_column >= 0 &&
                            video().cursor_column < std::min(size_.columns, VideoMemory::kColumns);
  if (cursor_shown) {
    resize_.parked_at(video().cursor_row + 1);
  } else {
    frame += kCursorHome;
    resize_.parked_at(1);
  }
}

void TerminalMachine::read_answers_owed() {
  // A byte at a time: whatever the player types after the last answer is the shell's.
  constexpr std::size_t kByteByByte = 1;
  if (resize_.waiting()) {
    if (const std::optional<std::int64_t> deadline_ms = resize_.deadline_ms()) {
      await_answers([](const TerminalMachine& machine) { return !machine.resize_.waiting(); },
                    *deadline_ms * kNsPerMs, kByteByByte);
    }
    if (resize_.waiting()) {
      resize_.gave_up();
      repaint_after_resize(0);
    }
  }
  if (kitty_ == KittyKeyboard::Speaks) {
    // Key events the terminal encoded under the pushed flags (the release of the last key,
    // above all) come before the answer to a question asked after the pop: read up to it,
    // so that none of them reaches the shell.
    write_terminal(std::string{kKittyKeyboardFlags.close} +
                   std::string{TerminalSession::kAttributesQuestion});
    posix::set_give_back_kitty_pushed(false);
    session_.asked_attributes();
  }
  if (session_.answers_outstanding()) {
    await_answers(
        [](const TerminalMachine& machine) { return !machine.session_.answers_outstanding(); },
        clock_.ns() + TerminalSession::kLateAnswerMs * kNsPerMs, kByteByByte);
  }
  if (!session_.answers_outstanding() && !resize_.waiting()) posix::keep_unread_input_on_leave();
}

}  // namespace psr
