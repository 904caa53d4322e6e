#pragma once
// WakeSignal: one thread tells another that something changed, without a lock: an eventfd
// that the waiting thread polls, alone or beside the descriptors of a library's own loop.
// notify() is one write() and never blocks; it may be called from any thread.
#include <cstdint>
#include <optional>

namespace psr {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void notify() noexcept;
  // Sleeps until notified or `timeout_ns` has passed (none: no limit), then clears it.
  void wait(std::optional<std::int64_t> timeout_ns) noexcept;
  // Clears a notification, for a thread that polls fd() itself.
  void clear() noexcept;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace psr
