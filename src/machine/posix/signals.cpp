#include "machine/posix/signals.hpp"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "machine/posix/terminal_give_back.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define PSR_SANITIZED 1
#endif

namespace psr::posix {
namespace {

enum class Role : std::uint8_t {
  Ends,      // from outside, ends the process by default: give back, then end by it
  Faults,    // raised by the code itself: give back, then die of it
  Notifies,  // acted on by the program's wait
  Stops,     // from outside, acted on by the wait; from the terminal, stops at once
};

struct HandledSignal {
  int number;
  Role role;
};

// Every signal the program handles. Together with the real-time signals (SIGRTMIN to
// SIGRTMAX, which end the process by default too) these are all the signals whose default
// action ends it, except SIGKILL, which cannot be caught.
constexpr std::array kHandledSignals{
    HandledSignal{SIGHUP, Role::Ends},      HandledSignal{SIGINT, Role::Ends},
    HandledSignal{SIGQUIT, Role::Ends},     HandledSignal{SIGTERM, Role::Ends},
    HandledSignal{SIGUSR1, Role::Ends},     HandledSignal{SIGUSR2, Role::Ends},
    HandledSignal{SIGPIPE, Role::Ends},     HandledSignal{SIGALRM, Role::Ends},
    HandledSignal{SIGVTALRM, Role::Ends},   HandledSignal{SIGPROF, Role::Ends},
    HandledSignal{SIGXCPU, Role::Ends},     HandledSignal{SIGXFSZ, Role::Ends},
    HandledSignal{SIGIO, Role::Ends},
#ifdef SIGPWR
    HandledSignal{SIGPWR, Role::Ends},
#endif
#ifdef SIGSTKFLT
    HandledSignal{SIGSTKFLT, Role::Ends},
#endif
    HandledSignal{SIGSEGV, Role::Faults},   HandledSignal{SIGBUS, Role::Faults},
    HandledSignal{SIGFPE, Role::Faults},    HandledSignal{SIGILL, Role::Faults},
    HandledSignal{SIGABRT, Role::Faults},   HandledSignal{SIGTRAP, Role::Faults},
    HandledSignal{SIGSYS, Role::Faults},    HandledSignal{SIGWINCH, Role::Notifies},
    HandledSignal{SIGTSTP, Role::Notifies}, HandledSignal{SIGCONT, Role::Notifies},
    HandledSignal{SIGTTIN, Role::Stops},    HandledSignal{SIGTTOU, Role::Stops},
};

// Calls `visit` with every handled signal, the real-time ones last.
template <typename Visit>
void for_each_handled_signal(Visit&& visit) noexcept {
  for (const HandledSignal& handled : kHandledSignals) visit(handled);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
    visit(HandledSignal{number, Role::Ends});
}

// The handlers' state is process-wide because the handlers are. Indexed by signal number.
std::array<struct sigaction, NSIG> g_saved{};
std::array<bool, NSIG> g_replaced{};
std::atomic<int> g_notify_fd{-1};
// The thread that installed the handlers: the program's own, which takes the terminal.
std::atomic<pid_t> g_program_thread{0};
std::terminate_handler g_previous_terminate = nullptr;
bool g_installed = false;

// Sent by another process (kill, sigqueue, tgkill), not raised by this one's own code.
bool sent_from_outside(const siginfo_t* info) noexcept {
  return info != nullptr && info->si_code <= 0 && info->si_pid != getpid();
}

void on_ending_signal(int signal_number, siginfo_t* info, void*) {
  // A signal sent to the process may come to any thread that does not block it, and the
  // threads of the output block all but the faults. Sent from outside, a fault is answered
  // on the program's thread, like every other signal from outside: that is the thread
  // that takes the terminal and writes to it, so that it cannot go on doing so while
  // another one gives the terminal back, nor take it just after another found nothing
  // to give back. Raised by a thread's own code, it is answered where it happened.
  const pid_t program_thread = g_program_thread.load();
  if (sent_from_outside(info) && program_thread != 0 && gettid() != program_thread) {
    const int saved_errno = errno;
    tgkill(getpid(), program_thread, signal_number);
    errno = saved_errno;
    return;
  }
  give_back_terminal();
  // The default action again: the signal raised once more (or the fault happening again
  // on return) ends the process as it would have without us.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

void on_notified_signal(int signal_number) {
  const int saved_errno = errno;
  const int fd = g_notify_fd.load();
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal_number);
    // A full pipe already holds a wake-up for the wait, so a lost byte loses nothing.
    [[maybe_unused]] const ssize_t ignored = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void on_stop_signal(int signal_number, siginfo_t* info, void*) {
  // The terminal's own (the kernel's, not another process's): this process touched its
  // terminal from a background process group. Nothing was changed yet, and the call that
  // touched it, made again once the process is continued, would only raise this again:
  // stop here by the signal's default action, so that the shell tells the stop as its own
  // (stopped for terminal output, or input), until it is continued.
  if (info != nullptr && info->si_code == SI_KERNEL) {
    const int saved_errno = errno;
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    struct sigaction ours {};
    sigaction(signal_number, &default_action, &ours);
    raise(signal_number);
    sigaction(signal_number, &ours, nullptr);
    errno = saved_errno;
    return;
  }
  on_notified_signal(signal_number);
}

#ifdef PSR_SANITIZED
// A sanitizer's report ends the process with _exit(), past every handler here.
void on_sanitizer_death() {
  give_back_terminal();
}
#endif

[[noreturn]] void on_terminate() {
  const std::exception_ptr pending = std::current_exception();
  give_back_terminal();
  // Standard error is the user's again, so the reason can be told.
  if (pending) {
    try {
      std::rethrow_exception(pending);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "psr: uncaught exception: %s\n", error.what());
    } catch (...) {
      std::fputs("psr: uncaught exception\n", stderr);
    }
  }
  std::abort();
}

void install(const HandledSignal& handled, const sigset_t& outside) {
  const auto index = static_cast<std::size_t>(handled.number);
  if (index >= g_saved.size()) return;
  struct sigaction previous {};
  if (sigaction(handled.number, nullptr, &previous) != 0) return;
  // An ignored fault still kills, and the resize and continue signals do nothing by
  // default anyway; any other signal that was ignored stays ignored.
  const bool keeps_ignored =
      handled.role == Role::Ends || handled.role == Role::Stops || handled.number == SIGTSTP;
  if (keeps_ignored && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  if (handled.role == Role::Notifies) {
    action.sa_handler = on_notified_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
  } else if (handled.role == Role::Stops) {
    action.sa_sigaction = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Not blocked while its own handler runs, which raises it to stop by it.
    action.sa_flags = static_cast<int>(SA_SIGINFO | SA_RESTART | SA_NODEFER);
  } else {
    action.sa_sigaction = on_ending_signal;
    action.sa_mask = outside;
    action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK);
  }
  // Some real-time signals belong to the C library, which refuses them: nothing to do.
  if (sigaction(handled.number, &action, nullptr) != 0) return;
  g_saved[index] = previous;
  g_replaced[index] = true;
}

}  // namespace

sigset_t signals_from_outside() noexcept {
  sigset_t set{};
  sigemptyset(&set);
  for_each_handled_signal([&](const HandledSignal& handled) {
    if (handled.role != Role::Faults) sigaddset(&set, handled.number);
  });
  return set;
}

sigset_t fault_signals() noexcept {
  sigset_t set{};
  sigemptyset(&set);
  for_each_handled_signal([&](const HandledSignal& handled) {
    if (handled.role == Role::Faults) sigaddset(&set, handled.number);
  });
  return set;
}

void install_signal_handlers(int notify_fd) noexcept {
  if (g_installed) uninstall_signal_handlers();
  g_notify_fd.store(notify_fd);
  g_program_thread.store(gettid());
  const sigset_t outside = signals_from_outside();
  for_each_handled_signal([&](const HandledSignal& handled) { install(handled, outside); });
  g_previous_terminate = std::set_terminate(on_terminate);
#ifdef PSR_SANITIZED
  __sanitizer_set_death_callback(on_sanitizer_death);
#endif
  g_installed = true;
}

void uninstall_signal_handlers() noexcept {
  if (!g_installed) return;
  for (std::size_t number = 0; number < g_saved.size(); ++number) {
    if (!g_replaced[number]) continue;
    sigaction(static_cast<int>(number), &g_saved[number], nullptr);
    g_replaced[number] = false;
  }
  std::set_terminate(g_previous_terminate);
#ifdef PSR_SANITIZED
  __sanitizer_set_death_callback(nullptr);
#endif
  g_notify_fd.store(-1);
  g_program_thread.store(0);
  g_installed = false;
}

void stop_process() noexcept {
  raise(SIGSTOP);
}

void end_process_by_signal(int signal_number) noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

}  // namespace psr::posix
