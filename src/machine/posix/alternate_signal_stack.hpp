#pragma once
// AlternateSignalStack: while it lives, the thread that made it has a stack of its own for
// signal handlers, so that a thread whose stack overflowed can still run the fault
// handler that gives the terminal back. Without one, the kernel cannot deliver the fault
// and the process dies with the terminal raw.
//
// Made and destroyed on the thread it serves, one per thread (a thread's second one
// replaces the first until it goes). The stack is mapped memory with an inaccessible
// page below it, so that a handler overflowing it faults instead of writing over
// anything else. The thread's previous alternate stack (a sanitizer's, say) comes back
// when this one goes.
#include <signal.h>

#include <cstddef>

namespace psr::posix {

class AlternateSignalStack {
 public:
  // Roomy for the give-back and the library calls it makes, sanitizer builds included.
  static constexpr std::size_t kMinimumBytes = 64 * 1024;

  AlternateSignalStack() noexcept;
  ~AlternateSignalStack();
  AlternateSignalStack(const AlternateSignalStack&) = delete;
  AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

  // Whether the stack is in place (false when the system refused the memory or the stack).
  bool active() const { return active_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapping_bytes_ = 0;
  stack_t previous_{};
  bool active_ = false;
};

}  // namespace psr::posix
