#include "machine/posix/alternate_signal_stack.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace psr::posix {

AlternateSignalStack::AlternateSignalStack() noexcept {
  const auto page_bytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // The system's own figure can be the larger where the processor saves a wide register state.
  const std::size_t wanted = std::max(kMinimumBytes, static_cast<std::size_t>(SIGSTKSZ));
  const std::size_t stack_bytes = (wanted + page_bytes - 1) / page_bytes * page_bytes;
  mapping_bytes_ = stack_bytes + page_bytes;
  void* mapping = mmap(nullptr, mapping_bytes_, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  // Stacks grow down: the guard page is the lowest one.
  char* const base = static_cast<char*>(mapping_);
  if (mprotect(base, page_bytes, PROT_NONE) != 0) return;
  stack_t stack{};
  stack.ss_sp = base + page_bytes;
  stack.ss_size = stack_bytes;
  stack.ss_flags = 0;
  active_ = sigaltstack(&stack, &previous_) == 0;
}

AlternateSignalStack::~AlternateSignalStack() {
  if (active_) {
    stack_t previous = previous_;
    if ((previous.ss_flags & SS_DISABLE) == 0) previous.ss_flags = 0;
    sigaltstack(&previous, nullptr);
  }
  if (mapping_ != nullptr) munmap(mapping_, mapping_bytes_);
}

}  // namespace psr::posix
