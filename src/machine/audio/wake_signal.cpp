#include "machine/audio/wake_signal.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace psr {

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) close(fd_);
}

void WakeSignal::notify() noexcept {
  const std::uint64_t one = 1;
  // A full counter (never reached) or a missing descriptor loses nothing a wait would see.
  if (write(fd_, &one, sizeof one) < 0) return;
}

void WakeSignal::clear() noexcept {
  std::uint64_t count = 0;
  // Nothing to clear (EAGAIN) is as good as cleared.
  if (read(fd_, &count, sizeof count) < 0) return;
}

void WakeSignal::wait(std::optional<std::int64_t> timeout_ns) noexcept {
  pollfd descriptor{fd_, POLLIN, 0};
  int timeout_ms = -1;
  if (timeout_ns) {
    // Rounded up, so that the waiter never wakes before its deadline and spins.
    timeout_ms =
        static_cast<int>(std::clamp<std::int64_t>((*timeout_ns + 999'999) / 1'000'000, 0, INT_MAX));
  }
  if (poll(&descriptor, 1, timeout_ms) > 0) clear();
}

}  // namespace psr
