#pragma once
// TraceRing: failures met on a thread of its own (the audio output's), handed over to the
// program's thread, which alone writes the trace. Single producer, single consumer,
// lock-free and without allocation on either side, so that the producer may push while
// sound plays; a fixed number of slots, and what does not fit is counted instead.
//
// `what` must be a static text; `why` is copied, cut to kWhyBytes.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "machine/cycles.hpp"

namespace psr::posix {

class TraceRing {
 public:
  static constexpr std::size_t kSlots = 16;
  static constexpr std::size_t kWhyBytes = 120;

  // On the producer's thread.
  void push(Cycles at, const char* what, std::string_view why) noexcept {
    const std::size_t pushed = pushed_.load(std::memory_order_relaxed);
    if (pushed - taken_.load(std::memory_order_acquire) == kSlots) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    Slot& slot = slots_[pushed % kSlots];
    slot.at = at;
    slot.what = what;
    slot.why_length = std::min(why.size(), kWhyBytes);
    std::copy_n(why.data(), slot.why_length, slot.why.begin());
    pushed_.store(pushed + 1, std::memory_order_release);
  }

  // On the consumer's thread: `write(at, what, why)` for each failure pushed, oldest
  // first, then one for those that did not fit.
  template <typename Write>
  void take(Write&& write) {
    std::size_t taken = taken_.load(std::memory_order_relaxed);
    const std::size_t pushed = pushed_.load(std::memory_order_acquire);
    Cycles last_at = 0;
    for (; taken != pushed; ++taken) {
      // Copied out before the slot is given back to the producer.
      const Slot& slot = slots_[taken % kSlots];
      last_at = slot.at;
      const std::string_view what(slot.what);
      const std::string why(slot.why.data(), slot.why_length);
      taken_.store(taken + 1, std::memory_order_release);
      write(last_at, what, std::string_view(why));
    }
    if (const std::size_t dropped = dropped_.exchange(0, std::memory_order_relaxed)) {
      write(last_at, std::string_view("failures met while the trace could keep no more"),
            std::string_view(std::to_string(dropped)));
    }
  }

 private:
  struct Slot {
    Cycles at = 0;
    const char* what = "";
    std::size_t why_length = 0;
    std::array<char, kWhyBytes> why{};
  };
  std::array<Slot, kSlots> slots_{};
  std::atomic<std::size_t> pushed_{0};  // by the producer
  std::atomic<std::size_t> taken_{0};   // by the consumer
  std::atomic<std::size_t> dropped_{0};
};

}  // namespace psr::posix
