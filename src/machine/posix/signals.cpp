#include "machine/posix/signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "machine/posix/terminal_restore.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define PSR_SANITIZED 1
#endif

namespace psr::posix {
namespace {

// Signals from outside that end the program: give the terminal back and go.
constexpr std::array kEndingSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Faults: give the terminal back and die of them.
constexpr std::array kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Acted on by the program's wait.
constexpr std::array kNotifiedSignals{SIGWINCH, SIGTSTP, SIGCONT};

constexpr int kHandledCount =
    static_cast<int>(kEndingSignals.size() + kCrashSignals.size() + kNotifiedSignals.size());

struct Saved {
  int signal_number = 0;
  struct sigaction action {};
};

// The handlers' state is process-wide because the handlers are.
std::array<Saved, kHandledCount> g_saved{};
int g_saved_count = 0;
std::atomic<int> g_notify_fd{-1};
std::terminate_handler g_previous_terminate = nullptr;
bool g_installed = false;

// The alternate stack for the fault handlers; static, so installing allocates nothing.
alignas(16) std::array<char, 64 * 1024> g_alternate_stack{};
stack_t g_previous_alternate_stack{};

void on_ending_signal(int signal_number) {
  restore_terminal();
  // SA_RESETHAND made the action the default again: the signal raised once more (or the
  // fault happening again on return) ends the process as it would have without us.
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

#ifdef PSR_SANITIZED
// A sanitizer's report ends the process with _exit(), past every handler here.
void on_sanitizer_death() {
  restore_terminal();
}
#endif

[[noreturn]] void on_terminate() {
  const std::exception_ptr pending = std::current_exception();
  restore_terminal();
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

void install(int signal_number, void (*handler)(int), unsigned flags, bool keep_ignored) {
  struct sigaction previous {};
  if (sigaction(signal_number, nullptr, &previous) != 0) return;
  if (keep_ignored && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(flags);
  if (sigaction(signal_number, &action, nullptr) != 0) return;
  g_saved[static_cast<std::size_t>(g_saved_count++)] = {signal_number, previous};
}

}  // namespace

void install_signal_handlers(int notify_fd) noexcept {
  if (g_installed) restore_signal_handlers();
  g_notify_fd.store(notify_fd);

  stack_t alternate{};
  alternate.ss_sp = g_alternate_stack.data();
  alternate.ss_size = g_alternate_stack.size();
  alternate.ss_flags = 0;
  sigaltstack(&alternate, &g_previous_alternate_stack);

  g_saved_count = 0;
  for (int signal_number : kEndingSignals) {
    install(signal_number, on_ending_signal, SA_RESETHAND, true);
  }
  for (int signal_number : kCrashSignals) {
    install(signal_number, on_ending_signal, SA_RESETHAND | SA_ONSTACK, false);
  }
  // Stopping from outside is left to the default when the shell had it ignored.
  install(SIGTSTP, on_notified_signal, SA_RESTART, true);
  install(SIGWINCH, on_notified_signal, SA_RESTART, false);
  install(SIGCONT, on_notified_signal, SA_RESTART, false);
  g_previous_terminate = std::set_terminate(on_terminate);
#ifdef PSR_SANITIZED
  __sanitizer_set_death_callback(on_sanitizer_death);
#endif
  g_installed = true;
}

void restore_signal_handlers() noexcept {
  if (!g_installed) return;
  for (int i = g_saved_count; i-- > 0;) {
    const Saved& saved = g_saved[static_cast<std::size_t>(i)];
    sigaction(saved.signal_number, &saved.action, nullptr);
  }
  g_saved_count = 0;
  std::set_terminate(g_previous_terminate);
#ifdef PSR_SANITIZED
  __sanitizer_set_death_callback(nullptr);
#endif
  g_notify_fd.store(-1);
  sigaltstack(&g_previous_alternate_stack, nullptr);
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
