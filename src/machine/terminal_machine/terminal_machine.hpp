#pragma once
// TerminalMachine: the Machine on a real POSIX terminal and audio output.
//
// The host core (HostMachine) on the desktop's clock and speaker (DesktopHost) holds the
// video memory, the keyboard handler and the wait; this machine adds the terminal.
// Display: the video memory is rendered to standard output (a VT terminal) whenever the
// program waits and on present(); keys are read from standard input, decoded and handed
// on inside the waits. The speaker never wakes the program.
//
// Construction touches nothing; take_over() takes the terminal and the signals, and
// give_back() (or any way out: signal, crash, hang-up) gives them back through the one
// restore. One per process, used from the program's one thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/desktop/desktop_host.hpp"
#include "machine/host/host_machine.hpp"
#include "machine/posix/alternate_signal_stack.hpp"
#include "machine/posix/event_wait.hpp"
#include "machine/terminal/key_decoder.hpp"
#include "machine/terminal/renderer.hpp"
#include "machine/terminal/resize_follower.hpp"
#include "machine/terminal/terminal_session.hpp"

namespace psr {

// Whether standard input is a terminal open for reading and standard output one open for
// writing.
bool terminal_attached();

class TerminalMachine final : private DesktopHost, public HostMachine {
 public:
  TerminalMachine() : HostMachine(clock_, speaker_) {}
  ~TerminalMachine() override;
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;

  void take_over() override;
  void give_back() override;

  void present() override;

 private:
  void sleep_for_input(Cycles wake_at) override;
  bool deciding_key_pressed_before(Cycles instant) const override;
  void prepare_to_wait() override;

  // Whether the terminal speaks the kitty keyboard protocol, as its answers tell.
  enum class KittyKeyboard : std::uint8_t {
    Unknown,  // asked, no answer yet
    Speaks,   // it answered the flags query before the device attributes: flags pushed
    Silent,   // only the device attributes came back
  };

  void write_terminal(std::string_view bytes);
  enum class HoldFrom : std::uint8_t { Start, Continue };
  // Raw mode, autowrap off, cursor hidden, standard error away, the restore armed; the
  // kitty flags pushed again when the terminal is known to speak it; then `then` written.
  // From Start the terminal's own mode is remembered first.
  void hold_terminal(HoldFrom from, std::string_view then);
  void act_on_signals();
  // Reads what the terminal sent (at most `most_bytes`) and hands the keys on.
  static constexpr std::size_t kReadBytes = 4096;
  void read_input(std::int64_t now_ns, std::size_t most_bytes = kReadBytes);
  void dispatch_decoded();
  [[noreturn]] void end_on_hang_up();
  // Gives everything back; with Answers first reads what the terminal still owes.
  enum class Release : std::uint8_t { Answers, AtOnce };
  void release(Release how);

  // The terminal's answers (terminal_machine_answers.cpp).
  // The questions have gone out with the game's modes: waits (briefly) for the cursor
  // position and pushes the lines holding something into the scrollback.
  void push_scrollback_when_answered();
  void take_answer(const DecodedInput& input);
  // Reads input until `settled` holds or `deadline_ns` has passed, `read_bytes` at a time.
  void await_answers(bool (*settled)(const TerminalMachine&), std::int64_t deadline_ns,
                     std::size_t read_bytes = kReadBytes);
  // On a resize: true when the repaint waits for the cursor position.
  bool follow_resize();
  void ask_cursor_position();
  void repaint_after_resize(int lines_to_push);
  // The wait's timeout shortened to the next answer's deadline; an answer overdue is
  // given up on here.
  void limit_to_answer_deadline(std::int64_t now_ns, std::optional<std::int64_t>& timeout_ns);
  // Leaves the cursor where a resize can tell how far the terminal moved it: where the
  // frame shows it, else in the top-left cell.
  void park_cursor(std::string& frame);
  // Before the terminal is given back: the resize still followed, then any answer still
  // owed, each for a bounded time.
  void read_answers_owed();

  int input_fd_ = 0;
  int output_fd_ = 1;
  bool held_ = false;
  TerminalSize size_{};
  std::optional<Renderer> renderer_;
  KeyDecoder decoder_;
  std::vector<DecodedInput> decoded_;
  KittyKeyboard kitty_ = KittyKeyboard::Unknown;
  const OpenClose* alt_through_multiplexer_ = nullptr;
  TerminalSession session_;
  ResizeFollower resize_;
  // Signals that came while answers were awaited, acted on at the next wait.
  posix::EventWait::Signals deferred_signals_{};
  posix::EventWait events_;
  // The fault handlers' stack on the program's thread while the terminal is held.
  std::optional<posix::AlternateSignalStack> signal_stack_;
};

}  // namespace psr
