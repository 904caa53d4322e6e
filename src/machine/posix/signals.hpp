#pragma once
// The program's signals while it has the terminal taken.
//
// - Every signal from outside whose default action ends the process (the termination,
//   hang-up, interrupt and quit signals, the user, timer, profiling, resource-limit, I/O
//   and power signals, a broken pipe, the real-time signals): the terminal is given back
//   and the process ends at once, by the same signal with its default action. A signal
//   that was ignored when the program started, as under nohup, stays ignored.
// - The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) and an uncaught
//   exception: the terminal is given back, then the process dies as it would have. The
//   handlers run on the thread's alternate stack (AlternateSignalStack) where it has one,
//   so a stack overflow still gives the terminal back. A fault sent from outside is
//   answered on the program's thread, as every other signal from outside is: a thread
//   other than that one passes it on.
// - SIGWINCH, SIGCONT and the stop requests (SIGTSTP, and SIGTTIN and SIGTTOU sent from
//   outside): acted on by the program's wait, not in the handler (a frame being written is
//   never cut into). Their handler writes the signal's number as one byte to the
//   notification descriptor that the wait polls. A SIGTSTP, SIGTTIN or SIGTTOU that was
//   ignored when the program started stays ignored.
// - SIGTTIN and SIGTTOU from the terminal itself (the process touched its terminal from a
//   background process group, as `psr &` does): the process stops at once, in the handler,
//   as by default, before the call that touched the terminal changes anything; that call
//   is made again when the process is continued.
// - Left as they are, ending the process with the terminal still taken: SIGKILL, which no
//   program can answer, and signal 32, which the thread library keeps for itself below
//   SIGRTMIN and the C library does not let a program catch. (33, the other one it keeps,
//   its own handler drops when it comes from outside.)
//
// While a handler gives the terminal back, the signals from outside wait, so that a
// second one cannot cut the give-back short.
//
// Process-wide: one set of handlers for the process, installed and removed from the
// program's thread; the handlers themselves may run on any thread.
#include <signal.h>

namespace psr::posix {

// The signals from outside that the program acts on: every one whose default action
// ends the process, and the stop, continue and resize signals. A thread other than the
// program's own blocks them all, so that they reach the program's thread.
sigset_t signals_from_outside() noexcept;

// The faults, which go to the thread that caused them. No thread may block them: a
// blocked fault kills the process outright, past the handler that gives the terminal back.
sigset_t fault_signals() noexcept;

// Installs the handlers, keeping the dispositions found. `notify_fd` is the write end of
// a non-blocking pipe.
void install_signal_handlers(int notify_fd) noexcept;

// Puts back the dispositions (and the terminate handler) found by install.
void uninstall_signal_handlers() noexcept;

// Stops the process as SIGTSTP's default action would; returns once it is continued.
void stop_process() noexcept;

// Ends the process at once as by `signal_number` with its default action (used when the
// terminal hangs up while SIGHUP is ignored). Never returns.
[[noreturn]] void end_process_by_signal(int signal_number) noexcept;

}  // namespace psr::posix
