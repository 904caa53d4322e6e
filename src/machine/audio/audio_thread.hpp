#pragma once
// Threads of the tone output block every signal the program acts on (terminal stop and
// continue, resize, termination), so that those always reach the program's own thread,
// which waits for them. SDL's audio thread, started from one of them, inherits the mask.
//
// The synchronous faults stay unblocked: a fault raised by a thread with its signal
// blocked kills the process outright, past the program's handler, and the terminal would
// be left raw. Unblocked, the handler gives the terminal back and the process still dies
// of the fault; it runs on the thread's alternate stack, so a stack overflow does too.
//
// Each thread carries a name, so that it can be told apart in /proc/<pid>/task.
#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

#include "machine/posix/alternate_signal_stack.hpp"
#include "machine/posix/signals.hpp"

namespace psr {

// `name`: at most 15 characters, static.
template <typename Function>
std::thread start_audio_thread(const char* name, Function&& function) {
  sigset_t blocked{};
  sigfillset(&blocked);
  const sigset_t faults = posix::fault_signals();
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&faults, signal_number) == 1) sigdelset(&blocked, signal_number);
  }
  sigset_t previous{};
  pthread_sigmask(SIG_SETMASK, &blocked, &previous);
  std::thread thread([name, function = std::forward<Function>(function)]() mutable {
    pthread_setname_np(pthread_self(), name);
    const posix::AlternateSignalStack signal_stack;
    function();
  });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace psr
