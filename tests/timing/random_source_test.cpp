// The generator, its seeds and the clock it is seeded from, against values worked out by
// hand from the generator's definition.
#include "timing/random_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "support/simulated_machine.hpp"
#include "timing/clock.hpp"
#include "timing/time_of_day.hpp"

namespace psr {
namespace {

TEST(RandomSource, SequencesFromTheStartStateAndFromSeeds) {
  struct Step {
    std::uint32_t state;
    double unit;
  };
  const struct {
    const char* name;
    std::optional<double> seed;  // none: the start state, never seeded
    std::uint32_t seeded_state;
    std::vector<Step> steps;
  } cases[] = {
      {"never seeded",
       std::nullopt,
       0xFFFFFFFF,
       {{0xF7F77BFC, 0.9686200609430671},
        {0x33A35BED, 0.20171141158789396},
        {0x84FEFFA2, 0.519515969324857},
        {0x21DA862B, 0.13224066281691194}}},
      {"midnight",
       0.0,
       0x00000000,
       {{0x00000001, 0.0}, {0x08088406, 0.031379939522594213}, {0xDC6DAC1F, 0.8610484669916332}}},
      {"one second", 1.0, 0x3F800000, {{0x3D800001, 0.240234375}}},
      {"noon",
       43200.0,
       0x4728C000,
       {{0x66CBC001, 0.4015464782714844},
        {0x19034406, 0.09770608088001609},
        {0x7C536C1F, 0.48564792377874255}}},
      // The state whose successor is all ones: the largest unit there is.
      {"the largest unit", 235'595'360.0, 0x4D60AE66, {{0xFFFFFFFF, 1.0 - 0x1p-31}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RandomSource source;
    if (c.seed) {
      source.next_unit();  // a used generator: seeding must not mix the old state in
      source.randomize(*c.seed);
    }
    EXPECT_EQ(source.state(), c.seeded_state);
    for (const Step& step : c.steps) {
      const double unit = source.next_unit();
      EXPECT_EQ(source.state(), step.state);
      EXPECT_EQ(unit, step.unit);
    }
  }
}

TEST(RandomSource, SeedIsTheSinglePrecisionBitPattern) {
  constexpr double kLargestSingle = std::numeric_limits<float>::max();
  const struct {
    double seed;
    std::uint32_t state;
  } cases[] = {
      {43195.165483833116, 0x4728BB2A},  // rounds to 43195.1640625
      {86400.0, 0x47A8C000},             // the top of the clock's range
      {-1.0, 0xBF800000},
      {-0.0, 0x80000000},
      {1.0 + 0x1p-24, 0x3F800000},             // halfway: to the even neighbour below
      {1.0 + 3 * 0x1p-24, 0x3F800002},         // halfway: to the even neighbour above
      {1.0 + 0x1p-24 + 0x1p-40, 0x3F800001},   // just past halfway: up
      {0x1p-149, 0x00000001},                  // the smallest subnormal single
      {0x1p-150, 0x00000000},                  // half of it: to even, zero
      {kLargestSingle + 0x1p102, 0x7F7FFFFF},  // below half a unit over the top
      {kLargestSingle + 0x1p103, 0x7F800000},  // half a unit over: infinity
      {-1e300, 0xFF800000},
  };
  for (const auto& c : cases) {
    RandomSource source;
    source.randomize(c.seed);
    EXPECT_EQ(source.state(), c.state) << "seed " << c.seed;
  }
}

TEST(SecondsSinceMidnight, WholeTicksTimesTheTickLengthAndTheSeedTheyGive) {
  const struct {
    std::uint32_t tick;
    double seconds;
    std::uint32_t seeded_state;
  } cases[] = {
      {0, 0.0, 0x00000000},
      {1, 0.05492549321979919, 0x3D60F98E},
      {18, 0.9886588779563854, 0x3F7D18C0},
      {786'432, 43195.165483833116, 0x4728BB2A},
      {0x1800AF, 86399.9429289797, 0x47A8BFF9},  // the day's last tick
  };
  for (const auto& c : cases) {
    // Late in the tick: only whole ticks count.
    for (Cycles phase : {Cycles{0}, kCyclesPerTimerTick - 1}) {
      test::SimulatedMachine machine;
      machine.set_start_tick(c.tick, phase);
      Clock clock(machine);
      const double seconds = seconds_since_midnight(clock);
      EXPECT_EQ(seconds, c.seconds) << "tick " << c.tick << ", phase " << phase;
      RandomSource source;
      source.randomize(seconds);
      EXPECT_EQ(source.state(), c.seeded_state) << "tick " << c.tick;
    }
  }
}

}  // namespace
}  // namespace psr
