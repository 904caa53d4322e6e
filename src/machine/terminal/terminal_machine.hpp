#pragma once
// TerminalMachine: the Machine on a real POSIX terminal and audio output.
//
// Time base: CLOCK_MONOTONIC, counted in timer cycles (1,193,180 per second) from the
// machine's construction; the time of day from CLOCK_REALTIME in the system's time zone.
// Display: the video memory is rendered to standard output (a VT terminal) whenever the
// program waits and on present(); keys are read from standard input, decoded and handed
// to the keyboard handler inside wait_until(). The speaker is the audio output
// (ToneOutput), told every change ahead of its instant; it never wakes the program.
//
// Construction touches nothing; take_over() takes the terminal and the signals, and
// give_back() (or any way out: signal, crash, hang-up) gives them back through the one
// restore. One per process, used from the program's one thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/audio/tone_output.hpp"
#include "machine/machine.hpp"
#include "machine/posix/alternate_signal_stack.hpp"
#include "machine/posix/event_wait.hpp"
#include "machine/posix/host_clock.hpp"
#include "machine/terminal/key_decoder.hpp"
#include "machine/terminal/renderer.hpp"

namespace psr {

// Whether standard input and standard output are both terminals.
bool terminal_attached();

class TerminalMachine final : public Machine {
 public:
  TerminalMachine();
  ~TerminalMachine() override;
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;

  void take_over() override;
  void give_back() override;

  Cycles now() override;
  Cycles cycles_since_local_midnight() override;

  VideoMemory& video() override { return video_; }
  void present() override;

  void set_keyboard_handler(KeyboardHandler* handler) override { keyboard_ = handler; }
  void wait_until(Cycles deadline) override;

  Speaker& speaker() override { return tone_output_; }

 private:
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
  // Reads what the terminal sent and hands the keys on; true when a key event went out.
  bool read_input(std::int64_t now_ns);
  bool dispatch_decoded();
  [[noreturn]] void end_on_hang_up();

  posix::MonotonicClock clock_;
  int input_fd_ = 0;
  int output_fd_ = 1;
  bool held_ = false;
  VideoMemory video_{};
  TerminalSize size_{};
  std::optional<Renderer> renderer_;
  KeyDecoder decoder_;
  std::vector<DecodedInput> decoded_;
  KittyKeyboard kitty_ = KittyKeyboard::Unknown;
  KeyboardHandler* keyboard_ = nullptr;
  posix::EventWait events_;
  // The fault handlers' stack on the program's thread while the terminal is held.
  std::optional<posix::AlternateSignalStack> signal_stack_;
  // Started by take_over(), so that constructing the machine starts no thread.
  ToneOutput tone_output_{clock_};
};

}  // namespace psr
