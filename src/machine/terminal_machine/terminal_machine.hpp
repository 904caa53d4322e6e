#pragma once
// TerminalMachine: the Machine on a real POSIX terminal and audio output.
//
// The host core (HostMachine) on the desktop's clock and speaker (DesktopHost) holds the
// video memory, the keyboard handler and the wait; this machine adds the terminal.
// Display: the video memory is rendered to standard output (a VT terminal) whenever the
// program waits and on present(). Input: what standard input brings inside the waits is
// told to the conversation (TerminalConversation), which answers what to write and the
// keys to hand on: this machine only reads, writes and sleeps. The speaker never wakes the
// program.
//
// Construction touches nothing; take_over() takes the terminal and the signals, and
// give_back() (or any way out: signal, crash, hang-up) gives them back through the one
// give-back. One per process, used from the program's one thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/desktop/desktop_host.hpp"
#include "machine/host/host_machine.hpp"
#include "machine/posix/alternate_signal_stack.hpp"
#include "machine/posix/event_wait.hpp"
#include "machine/terminal/renderer.hpp"
#include "machine/terminal/terminal_conversation.hpp"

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

  void write_terminal(std::string_view bytes);
  enum class Take : std::uint8_t { Start, Again };
  // Raw mode, standard error away, the give-back armed, then the conversation's bytes (the
  // game's modes and, at the start, its questions). From Start the terminal's own mode is
  // remembered first.
  void take_terminal(Take take);
  // Does what the conversation answered; true when a key went to the program.
  bool apply(const TerminalConversation::Reply& reply);
  // Reads and feeds until the conversation no longer awaits answers (the start's and the
  // end's waits).
  void await_answers();
  void act_on_signals();
  // Reads what the terminal sent and feeds it to the conversation; true when a key went
  // to the program.
  bool read_input();
  // Renders the video memory (all of it when `whole`) and writes it, unless a resize waits
  // for the cursor position.
  void draw(bool whole);
  [[noreturn]] void end_on_hang_up();
  // Gives everything back; with Answers first reads what the terminal still owes.
  enum class Release : std::uint8_t { Answers, AtOnce };
  void release(Release how);

  int input_fd_ = 0;
  int output_fd_ = 1;
  bool taken_ = false;
  std::optional<Renderer> renderer_;
  TerminalConversation conversation_;
  posix::EventWait events_;
  // The fault handlers' stack on the program's thread while the terminal is taken.
  std::optional<posix::AlternateSignalStack> signal_stack_;
};

}  // namespace psr
