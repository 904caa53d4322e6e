#pragma once
// Threads of the tone output block every signal the program acts on (terminal stop and
// continue, resize, termination), so that those always reach the program's own thread,
// which waits for them. SDL's audio thread, started from one of them, inherits the mask.
//
// The synchronous faults stay unblocked: a fault raised by a thread with its signal
// blocked kills the process outright, past the program's handler, and the terminal would
// be left raw. Unblocked, the handler gives the terminal back and the process still dies
// of the fault.
//
// Each thread carries a name, so that it can be told apart in /proc/<pid>/task.
#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

namespace psr {

inline constexpr int kAudioThreadFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// `name`: at most 15 characters, static.
template <typename Function>
std::thread start_audio_thread(const char* name, Function&& function) {
  sigset_t blocked{};
  sigfillset(&blocked);
  for (int signal_number : kAudioThreadFaultSignals) sigdelset(&blocked, signal_number);
  sigset_t previous{};
  pthread_sigmask(SIG_SETMASK, &blocked, &previous);
  std::thread thread([name, function = std::forward<Function>(function)]() mutable {
    pthread_setname_np(pthread_self(), name);
    function();
  });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace psr
