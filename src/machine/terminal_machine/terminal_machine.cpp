#include "machine/terminal_machine/terminal_machine.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "machine/posix/host_clock.hpp"
#include "machine/posix/host_trace.hpp"
#include "machine/posix/raw_terminal.hpp"
#include "machine/posix/signals.hpp"
#include "machine/posix/standard_descriptors.hpp"
#include "machine/posix/terminal_description.hpp"
#include "machine/posix/terminal_give_back.hpp"

namespace psr {
namespace {

constexpr TerminalSize kAssumedSize{VideoMemory::kColumns, VideoMemory::kRows};
constexpr std::size_t kReadBytes = 4096;

// The terminal's size; the one assumed when it does not tell it.
TerminalSize size_or_assumed(int fd, Cycles now) {
  errno = 0;
  if (const std::optional<TerminalSize> size = posix::window_size(fd)) return *size;
  posix::trace(now, "asking the terminal's size",
               errno != 0 ? std::strerror(errno) : "it says 0 rows or columns");
  return kAssumedSize;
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
  if (taken_) return;
  signal_stack_.emplace();
  const posix::TerminalDescription terminal = posix::describe_terminal();
  renderer_.emplace(terminal.capabilities, terminal.glyphs);
  conversation_ = TerminalConversation{terminal.keys, terminal.typed_characters,
                                       terminal.alt_through_multiplexer};
  events_.open(input_fd_);
  posix::install_signal_handlers(events_.signal_notify_fd());
  taken_ = true;
  for (const ModeBytes& mode : kGameModes) {
    posix::set_give_back_mode(mode.mode, ModeFound::Unknown);
  }
  take_terminal(Take::Start);
  // The answers decide the scrollback push, which comes before anything is drawn.
  await_answers();

  // The output's thread sets its own mask, whatever this thread's: every signal acted on
  // here blocked, so that it reaches this thread, and the faults not, so that a fault in
  // it still gives the terminal back.
  speaker_.start();
}

void TerminalMachine::take_terminal(Take take) {
  // Continued without having been stopped by us, the terminal is still taken: the standard
  // error saved must not be taken a second time.
  const bool still_taken = posix::terminal_taken();
  posix::set_give_back_cursor(video().cursor_row + 1, video().cursor_column + 1);
  // Whatever signal ends the process while raw mode is taken (in the background the
  // process is stopped in the middle of it until it is in the foreground) finds the take
  // known to the give-back, which puts back the line discipline if the mode has changed.
  if (!still_taken) posix::begin_terminal_take();
  // Raw mode comes before the questions, so that no answer is echoed.
  if (take == Take::Start) {
    posix::take_raw_mode(input_fd_);
  } else {
    posix::reapply_raw_mode();
  }
  if (!still_taken) {
    posix::arm_terminal_give_back(output_fd_, posix::point_stderr_away());
    posix::set_give_back_through_multiplexer(conversation_.alt_through_multiplexer());
  }
  const TerminalSize size = size_or_assumed(output_fd_, clock_.now());
  apply(take == Take::Start ? conversation_.take_over(clock_.ns(), size)
                            : conversation_.taken_again(still_taken));
  renderer_->invalidate();
}

bool TerminalMachine::apply(const TerminalConversation::Reply& reply) {
  // Flags about to be pushed are known to the give-back first (popping flags never pushed
  // does nothing, flags pushed and never popped stay with the shell); flags popped are
  // forgotten only once the pop is written.
  if (conversation_.kitty_pushed()) posix::set_give_back_kitty_pushed(true);
  for (const ModeBytes& mode : kGameModes) {
    posix::set_give_back_mode(mode.mode, conversation_.found(mode.mode));
  }
  const std::string_view bytes = reply.bytes;
  if (reply.repaint_at) {
    write_terminal(bytes.substr(0, *reply.repaint_at));
    draw(true);
    write_terminal(bytes.substr(*reply.repaint_at));
  } else {
    write_terminal(bytes);
  }
  if (!conversation_.kitty_pushed()) posix::set_give_back_kitty_pushed(false);
  for (const TerminalConversation::TypedKey& typed : reply.keys) {
    KeyEvent key = typed.key;
    key.pressed_at = cycles_from_ns(typed.first_byte_ns);
    deliver(key);
  }
  return !reply.keys.empty();
}

void TerminalMachine::await_answers() {
  while (conversation_.awaits_answers()) {
    const std::int64_t now_ns = clock_.ns();
    apply(conversation_.advance(now_ns));
    const std::optional<std::int64_t> deadline_ns = conversation_.next_deadline_ns();
    if (!conversation_.awaits_answers() || !deadline_ns) return;
    const posix::EventWait::Ready ready =
        events_.wait(std::max<std::int64_t>(*deadline_ns - now_ns, 0));
    // The conversation keeps the signals for the game's next wait: a stop before the
    // scrollback push must not clear the screen, say.
    if (ready.signals) act_on_signals();
    if (ready.input) read_input();
  }
}

void TerminalMachine::give_back() {
  release(Release::Answers);
}

void TerminalMachine::release(Release how) {
  if (!taken_) return;
  if (how == Release::Answers) {
    apply(conversation_.give_back(clock_.ns()));
    await_answers();
    // Never with the size notice: the terminal keeps the game's last picture.
    if (conversation_.may_draw()) {
      std::string frame = renderer_->render_last(video(), conversation_.size());
      conversation_.park_cursor(frame, video());
      write_terminal(frame);
    }
    if (conversation_.every_answer_read()) posix::keep_unread_input_on_leave();
  }
  taken_ = false;
  posix::give_back_terminal();
  posix::uninstall_signal_handlers();
  signal_stack_.reset();
  events_.close();
  // After the terminal: the player has it back while the last sound plays out.
  speaker_.stop();
}

void TerminalMachine::present() {
  draw(false);
}

void TerminalMachine::draw(bool whole) {
  if (!taken_) return;
  if (whole) renderer_->invalidate();
  // While a resize is followed nothing is drawn: the cursor must stay where it was left.
  if (!conversation_.may_draw()) return;
  std::string frame = renderer_->render(video(), conversation_.size());
  conversation_.park_cursor(frame, video());
  write_terminal(frame);
  posix::set_give_back_cursor(video().cursor_row + 1, video().cursor_column + 1);
}

void TerminalMachine::write_terminal(std::string_view bytes) {
  if (bytes.empty()) return;
  if (posix::write_fully(output_fd_, bytes.data(), bytes.size())) return;
  posix::trace_error(clock_.now(), "writing to the terminal", errno);
  if (taken_) end_on_hang_up();
}

void TerminalMachine::prepare_to_wait() {
  if (conversation_.keeps_signals()) act_on_signals();
}

bool TerminalMachine::deciding_key_pressed_before(Cycles instant) const {
  // A key pressed before the instant is handed over before the wait returns for it:
  // bytes still undecided then (a lone Esc) are given their timeout, once.
  const std::optional<std::int64_t> instant_ns = ns_from_cycles(instant);
  const std::optional<std::int64_t> undecided_ns = conversation_.undecided_since_ns();
  return instant_ns && undecided_ns && *undecided_ns < *instant_ns &&
         clock_.ns() < *instant_ns + KeyDecoder::kEscTimeoutNs;
}

void TerminalMachine::sleep_for_input(Cycles wake_at) {
  const std::int64_t now_ns = clock_.ns();
  // What is due first: a lone Esc decided, an answer overdue given up.
  if (apply(conversation_.advance(now_ns))) return;
  std::optional<std::int64_t> timeout_ns;
  if (const std::optional<std::int64_t> wake_ns = ns_from_cycles(wake_at)) {
    timeout_ns = std::max<std::int64_t>(*wake_ns - now_ns, 0);
  }
  if (const std::optional<std::int64_t> due_ns = conversation_.next_deadline_ns()) {
    const std::int64_t left_ns = std::max<std::int64_t>(*due_ns - now_ns, 0);
    if (!timeout_ns || left_ns < *timeout_ns) timeout_ns = left_ns;
  }

  const posix::EventWait::Ready ready = events_.wait(timeout_ns);
  if (ready.signals) act_on_signals();
  if (ready.input && taken_) read_input();
}

bool TerminalMachine::read_input() {
  std::uint8_t buffer[kReadBytes];
  const std::size_t most_bytes = conversation_.reads_byte_by_byte() ? 1 : sizeof buffer;
  const std::int64_t now_ns = clock_.ns();
  const ssize_t count = read(input_fd_, buffer, most_bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // In raw mode a read returns at least one byte; nothing at all means the terminal hung
  // up, and an error means it is gone.
  if (count <= 0) {
    posix::trace(clock_.now(), "reading the terminal",
                 count == 0 ? "it hung up" : std::strerror(errno));
    end_on_hang_up();
  }
  // While a resize is followed the size is read with the bytes: its signal may come after
  // the cursor's answer.
  const std::optional<TerminalSize> size_now =
      conversation_.may_draw() ? std::nullopt : posix::window_size(output_fd_);
  return apply(conversation_.feed(
      std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(count)), now_ns, size_now));
}

void TerminalMachine::act_on_signals() {
  const posix::EventWait::Signals reported = events_.take_signals();
  TerminalSignals signals = conversation_.signalled(
      reported, reported.resized ? posix::window_size(output_fd_) : std::nullopt);
  if (!taken_ || !signals.any()) return;
  // Stopped for as long as a stop request is the last word: one that comes as the
  // process is continued stops it again, and a continue that comes on its own before the
  // stop takes effect cancels it.
  while (signals.stop) {
    if (posix::give_back_terminal()) conversation_.given_back_for_stop();
    signals.then(events_.take_signals());
    if (!signals.stop) break;
    posix::stop_process();
    // Continued: the shell may have used the terminal meanwhile. The continue signal that
    // ended the stop is reported too, and is answered by the repaint below.
    signals.then(events_.take_signals());
  }
  // Given back above, or continued without having been stopped by us: taken (again).
  if (signals.continued) take_terminal(Take::Again);
  if (signals.continued || signals.resized) {
    apply(conversation_.shown_at(clock_.ns(), size_or_assumed(output_fd_, clock_.now()),
                                 signals.resized));
  }
}

void TerminalMachine::end_on_hang_up() {
  release(Release::AtOnce);
  posix::end_process_by_signal(SIGHUP);
}

}  // namespace psr
