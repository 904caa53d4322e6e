#pragma once
// The program's signals while it holds the terminal.
//
// - SIGTERM, SIGHUP, SIGINT, SIGQUIT from outside: the terminal is given back and the
//   process ends at once, by the same signal with its default action (a signal that was
//   ignored when the program started, as under nohup, stays ignored).
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and an uncaught exception: the terminal is
//   given back, then the process dies as it would have. The handlers run on an alternate
//   stack, so a stack overflow still gives the terminal back.
// - SIGWINCH, SIGTSTP, SIGCONT: acted on by the program's wait, not in the handler (a
//   frame being written is never cut into). Their handler writes the signal's number as
//   one byte to the notification descriptor that the wait polls.
//
// Process-wide: one set of handlers for the process, installed and removed from the
// program's thread; the handlers themselves may run on any thread.
namespace psr::posix {

// Installs the handlers, keeping the dispositions found. `notify_fd` is the write end of
// a non-blocking pipe.
void install_signal_handlers(int notify_fd) noexcept;

// Puts back the dispositions (and the terminate handler) found by install.
void restore_signal_handlers() noexcept;

// Stops the process as SIGTSTP's default action would; returns once it is continued.
void stop_process() noexcept;

// Ends the process at once as by `signal_number` with its default action (used when the
// terminal hangs up while SIGHUP is ignored). Never returns.
[[noreturn]] void end_process_by_signal(int signal_number) noexcept;

}  // namespace psr::posix
