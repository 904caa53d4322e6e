#pragma once
// SpeakerTimeline: what the speaker is to do, as last told: the divisor in effect before
// the first change kept, then the changes in order of time, from the recent past (for a
// renderer that trails the clock) into the future already known. A plain value of fixed
// size, so that it can be handed between threads by copying.
//
// TimelineExchange: hands timelines from one producer thread to one consumer thread with
// no lock and no wait on either side (three slots: the producer fills its own and swaps it
// into the middle; the consumer swaps the middle out when it is newer). The consumer
// always sees a whole timeline, the newest published or one before it.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "machine/speaker.hpp"

namespace psr {

struct SpeakerTimeline {
  // A tune's worth of changes ahead and a few seconds behind, with room to spare: the
  // queue holds 32 events of at most three changes each.
  static constexpr std::size_t kCapacity = 1024;

  std::uint16_t base_divisor = kSpeakerOff;
  std::uint32_t count = 0;
  std::array<SpeakerChange, kCapacity> changes{};

  std::span<const SpeakerChange> kept() const { return std::span(changes).first(count); }
  // The divisor in effect at `at` (a change counts from its own instant on).
  std::uint16_t divisor_at(Cycles at) const {
    std::uint16_t divisor = base_divisor;
    for (const SpeakerChange& change : kept()) {
      if (change.at > at) break;
      divisor = change.divisor;
    }
    return divisor;
  }

  // Where the speaker is on from `from` on: `from` itself when it is on then, else the
  // first later change that switches it on. Nothing when it stays off.
  std::optional<Cycles> on_from(Cycles from) const {
    if (divisor_at(from) != kSpeakerOff) return from;
    for (const SpeakerChange& change : kept()) {
      if (change.at > from && change.divisor != kSpeakerOff) return change.at;
    }
    return std::nullopt;
  }

  void add(SpeakerChange change) {
    if (count > 0 && changes[count - 1].at == change.at) --count;
    if (count == kCapacity) forget_before(changes[1].at);
    changes[count++] = change;
  }
  void withdraw_from(Cycles from) {
    while (count > 0 && changes[count - 1].at >= from) --count;
  }
  // Folds the changes before `at` into the base divisor.
  void forget_before(Cycles at) {
    std::uint32_t first = 0;
    while (first < count && changes[first].at < at) base_divisor = changes[first++].divisor;
    std::copy(changes.begin() + first, changes.begin() + count, changes.begin());
    count -= first;
  }
};

class TimelineExchange {
 public:
  // Producer: the slot to fill, then publish() it.
  SpeakerTimeline& back() { return slots_[back_]; }
  void publish() {
    back_ = static_cast<std::uint8_t>(middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) &
                                      kIndex);
  }
  // Consumer: the newest timeline published.
  const SpeakerTimeline& latest() {
    if ((middle_.load(std::memory_order_relaxed) & kFresh) != 0) {
      front_ =
          static_cast<std::uint8_t>(middle_.exchange(front_, std::memory_order_acq_rel) & kIndex);
    }
    return slots_[front_];
  }

 private:
  static constexpr std::uint8_t kIndex = 0x3;
  static constexpr std::uint8_t kFresh = 0x4;

  std::array<SpeakerTimeline, 3> slots_{};
  std::uint8_t back_ = 0;  // the producer's
  std::atomic<std::uint8_t> middle_{1};
  std::uint8_t front_ = 2;  // the consumer's
};

}  // namespace psr
