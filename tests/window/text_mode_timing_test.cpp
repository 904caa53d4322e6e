// The adapter's blink in machine time: the cursor toggles every 8 frames of 70.087 Hz,
// blinking characters every 16, and the next change is known exactly.
#include <gtest/gtest.h>

#include "machine/text_mode/text_mode_timing.hpp"

namespace psr {
namespace {

using text_mode::BlinkPhase;

TEST(TextModeTiming, FramesLastFourHundredAndFourThousandDotsOfTheDotClock) {
  // 70 frames are a little less than a second; 70,087 frames are 1,000 s to within a frame.
  EXPECT_EQ(text_mode::frame_at(kCyclesPerSecond), 70u);
  EXPECT_EQ(text_mode::frame_at(1'000 * kCyclesPerSecond), 70'086u);
  EXPECT_EQ(text_mode::frame_start(1), 17'025u);  // 17,024.36 cycles, rounded up
  for (std::uint64_t frame : {0ull, 1ull, 7ull, 8ull, 14'161ull, 1'000'000ull}) {
    EXPECT_EQ(text_mode::frame_at(text_mode::frame_start(frame)), frame);
    if (frame > 0) {
      EXPECT_EQ(text_mode::frame_at(text_mode::frame_start(frame) - 1), frame - 1);
    }
  }
}

TEST(TextModeTiming, BlinkPhasesThroughOneTextBlinkPeriod) {
  const struct {
    std::uint64_t frame;
    BlinkPhase phase;
  } cases[] = {
      {0, {true, true}},    {7, {true, true}},    {8, {false, true}},
      {15, {false, true}},  {16, {true, false}},  {23, {true, false}},
      {24, {false, false}}, {31, {false, false}}, {32, {true, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_mode::blink_phase_at(text_mode::frame_start(c.frame)), c.phase) << c.frame;
  }
}

TEST(TextModeTiming, NextChangeFollowsWhatIsOnTheScreen) {
  const Cycles mid_frame_3 = text_mode::frame_start(3) + 100;
  EXPECT_EQ(text_mode::next_blink_change(mid_frame_3, true, false), text_mode::frame_start(8));
  EXPECT_EQ(text_mode::next_blink_change(mid_frame_3, true, true), text_mode::frame_start(8));
  EXPECT_EQ(text_mode::next_blink_change(mid_frame_3, false, true), text_mode::frame_start(16));
  EXPECT_EQ(text_mode::next_blink_change(mid_frame_3, false, false), kForever);
  // At the very instant of a change, the next one.
  EXPECT_EQ(text_mode::next_blink_change(text_mode::frame_start(8), true, false),
            text_mode::frame_start(16));
  // The cursor's half period is 114 ms.
  EXPECT_EQ(text_mode::frame_start(8) * 1000 / kCyclesPerSecond, 114u);
}

}  // namespace
}  // namespace psr
