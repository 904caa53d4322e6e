#pragma once
// The program's one sleeping place: ppoll() on the terminal's input and on the pipe on
// which the signal handlers report SIGWINCH, SIGCONT and the stop requests (SIGTSTP, and
// SIGTTIN and SIGTTOU sent from outside).
//
// Owned by the terminal machine; used from the program's thread.
#include <cstdint>
#include <optional>

#include "machine/terminal/terminal_signals.hpp"

namespace psr::posix {

class EventWait {
 public:
  // What the last wait() found ready.
  struct Ready {
    bool input = false;    // readable, or hung up / in error: a read() tells which
    bool signals = false;  // a signal number is waiting in the pipe
  };
  // The signals reported since the last take_signals().
  using Signals = TerminalSignals;

  EventWait() = default;
  ~EventWait();
  EventWait(const EventWait&) = delete;
  EventWait& operator=(const EventWait&) = delete;

  // Makes the pipe; false when the system refuses it.
  bool open(int input_fd) noexcept;
  void close() noexcept;

  // The pipe's write end, for the signal handlers.
  int signal_notify_fd() const { return signal_write_fd_; }

  // Sleeps until something is ready or `timeout_ns` has passed (none: no limit).
  Ready wait(std::optional<std::int64_t> timeout_ns) noexcept;

  Signals take_signals() noexcept;

 private:
  int input_fd_ = -1;
  int signal_read_fd_ = -1;
  int signal_write_fd_ = -1;
};

}  // namespace psr::posix
