#include "machine/audio/tick_schedule.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace psr {
namespace {

__extension__ using Wide = unsigned __int128;

// floor(n * 48,000 * 2048 / 1,193,180): where tone tick n begins, in samples of a run.
std::uint64_t reference_tick_sample(std::uint64_t n) {
  return static_cast<std::uint64_t>(Wide{n} * 48'000 * 2'048 / 1'193'180);
}

// Every boundary of hours of ticks is exactly where the rational formula puts it, so the
// schedule never drifts however long it runs; a run may begin anywhere in the stream.
TEST(ToneTickSchedule, BoundariesStayExactOverHoursOfPlay) {
  constexpr std::uint64_t kTicksPerHour = std::uint64_t{3600} * 1'193'180 / 2048;
  constexpr std::uint64_t kSamplesPerYear = std::uint64_t{48'000} * 86'400 * 365;
  for (std::uint64_t origin : {std::uint64_t{0}, kSamplesPerYear + 17}) {
    ToneTickSchedule schedule(origin);
    for (std::uint64_t n = 1; n <= 3 * kTicksPerHour; ++n) {
      ASSERT_EQ(schedule.next_tick(), n);
      ASSERT_EQ(schedule.next_tick_sample(), origin + reference_tick_sample(n)) << "tick " << n;
      schedule.advance();
    }
  }
}

// The tick's instant in units is exact too: 32 tone ticks are one standard timer tick of
// 65,536 cycles, with no remainder at any of them.
TEST(ToneTickSchedule, ThirtyTwoTicksMakeOneTimerTick) {
  ToneTickSchedule schedule(5);
  const AudioUnits origin = units_of_sample(5);
  for (std::uint64_t timer_tick = 1; timer_tick <= 100'000; ++timer_tick) {
    for (int i = 0; i < 32; ++i) schedule.advance();
    ASSERT_EQ(schedule.next_tick_units() - kUnitsPerToneTick,
              origin + timer_tick * kCyclesPerTimerTick * kUnitsPerCycle);
  }
}

// The silent source's deadlines: tick n at floor(n * 2048e9 / 1,193,180) ns, exact even
// where n * 2048e9 no longer fits in 64 bits.
TEST(ToneTickSchedule, TickOffsetsInNanosecondsAreExact) {
  for (std::uint64_t n :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{582}, std::uint64_t{59'659},
        std::uint64_t{9'007'199'254}, std::uint64_t{50'000'000'000}}) {
    const auto expected = static_cast<std::int64_t>(Wide{n} * 2'048'000'000'000 / 1'193'180);
    EXPECT_EQ(tone_tick_offset_ns(n), expected) << "tick " << n;
  }
}

}  // namespace
}  // namespace psr
