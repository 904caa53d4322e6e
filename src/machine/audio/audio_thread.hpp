#pragma once
// Threads of the tone output start with every signal blocked, so that the signals the
// program handles (terminal stop and continue, resize, termination) always reach the
// program's own thread, which waits for them. SDL's audio thread, started from the opener,
// inherits the same mask.
#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

namespace psr {

template <typename Function>
std::thread start_audio_thread(Function&& function) {
  sigset_t all{};
  sigfillset(&all);
  sigset_t previous{};
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  std::thread thread(std::forward<Function>(function));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace psr
