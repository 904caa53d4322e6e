#pragma once
// The colour adapter's 720 x 400 text mode in time: its frames and what blinks.
//
// The mode is driven by a 28.322 MHz dot clock over 900 dots a line (100 character
// clocks of 9 dots) and 449 lines a frame: 70.087 frames a second, one frame every
// 404,100 dots, which is 241,082,019 / 14,161 timer cycles (about 17,024.4). The adapter's
// default blink counter toggles the cursor every 8 frames (114 ms shown, 114 ms not) and
// blinking characters at half that rate, every 16 frames (228 ms each way); both start
// shown at frame 0.
//
// Pure functions of machine time (timer cycles since the machine started); any thread.
#include <cstdint>

#include "machine/cycles.hpp"

namespace psr::text_mode {

inline constexpr Cycles kFrameCyclesNumerator = 241'082'019;
inline constexpr Cycles kFrameCyclesDenominator = 14'161;
inline constexpr std::uint64_t kCursorToggleFrames = 8;
inline constexpr std::uint64_t kTextBlinkToggleFrames = 16;

// What the blink counter shows at one instant.
struct BlinkPhase {
  bool cursor_shown = true;  // the cursor's scan lines are drawn (when the cursor is on)
  bool text_shown = true;    // blinking characters show their foreground
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

// The frame being drawn at `now`: frame 0 starts at cycle 0.
constexpr std::uint64_t frame_at(Cycles now) {
  return now * kFrameCyclesDenominator / kFrameCyclesNumerator;
}

// The first cycle of frame `frame`.
constexpr Cycles frame_start(std::uint64_t frame) {
  return (frame * kFrameCyclesNumerator + kFrameCyclesDenominator - 1) / kFrameCyclesDenominator;
}

constexpr BlinkPhase blink_phase_at(Cycles now) {
  const std::uint64_t frame = frame_at(now);
  return {(frame / kCursorToggleFrames) % 2 == 0, (frame / kTextBlinkToggleFrames) % 2 == 0};
}

// The next instant after `now` at which something on the screen changes by itself: the
// cursor's blink when the cursor is on, the characters' blink when a cell blinks. Forever
// when neither is on the screen.
constexpr Cycles next_blink_change(Cycles now, bool cursor_on, bool text_blinks) {
  if (!cursor_on && !text_blinks) return kForever;
  const std::uint64_t step = cursor_on ? kCursorToggleFrames : kTextBlinkToggleFrames;
  return frame_start((frame_at(now) / step + 1) * step);
}

}  // namespace psr::text_mode
