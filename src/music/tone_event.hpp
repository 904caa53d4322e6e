#pragma once
// ToneEvent: one note or rest as the tone queue sounds it. Times are in tone ticks
// (2048 / 1,193,180 s, about 1.7164 ms): the tone sounds for sound_ticks, then the output
// is silent for silence_ticks, and the next event follows on the very next tick.
#include <cstdint>

#include "machine/speaker.hpp"

namespace psr {

struct ToneEvent {
  std::uint16_t divisor;        // the tone is 1,193,180 / divisor Hz
  std::uint32_t sound_ticks;    // at least 1
  std::uint16_t silence_ticks;  // 0: the next event follows the tone at once
  friend bool operator==(const ToneEvent&, const ToneEvent&) = default;
};

}  // namespace psr
