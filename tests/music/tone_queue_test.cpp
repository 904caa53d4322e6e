#include "music/tone_queue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/program_exit.hpp"
#include "music/music_player.hpp"
#include "music/pitch_table.hpp"
#include "support/simulated_machine.hpp"

namespace psr {
namespace {

constexpr std::string_view kOpeningTune = "T240MFCfa>c.<a>l2C";
constexpr std::string_view kWinTune = "MF O3 L6 C C C L4 < G L6 > E E E C";

// A divisor change, in tone ticks from a chosen instant.
struct TickChange {
  std::int64_t tick;
  std::uint16_t divisor;  // 0: the output switched off
  friend bool operator==(const TickChange&, const TickChange&) = default;
  friend std::ostream& operator<<(std::ostream& out, const TickChange& c) {
    return out << "{" << c.tick << ", " << c.divisor << "}";
  }
};

test::SimulatedMachine& starting_at(test::SimulatedMachine& machine, std::uint32_t timer_ticks,
                                    Cycles phase) {
  machine.set_start_tick(timer_ticks, phase);
  return machine;
}

// The whole music layer on a simulated machine whose day starts at a chosen instant.
struct Rig {
  explicit Rig(std::uint32_t start_tick = 1000, Cycles start_phase = 0)
      : clock(starting_at(machine, start_tick, start_phase)) {}

  // Tone changes from index `first` on, in ticks from `origin`.
  std::vector<TickChange> changes_from(std::size_t first, Cycles origin) const {
    std::vector<TickChange> out;
    const auto& changes = machine.tone_changes();
    for (std::size_t i = first; i < changes.size(); ++i) {
      const auto offset = static_cast<std::int64_t>(changes[i].at - origin);
      EXPECT_EQ(offset % static_cast<std::int64_t>(kCyclesPerToneTick), 0) << "off the tick grid";
      out.push_back({offset / static_cast<std::int64_t>(kCyclesPerToneTick), changes[i].divisor});
    }
    return out;
  }
  // The instant of the first change to `divisor` from index `first` on.
  Cycles first_change_to(std::uint16_t divisor, std::size_t first) const {
    const auto& changes = machine.tone_changes();
    for (std::size_t i = first; i < changes.size(); ++i) {
      if (changes[i].divisor == divisor) return changes[i].at;
    }
    ADD_FAILURE() << "divisor " << divisor << " never sounded";
    return 0;
  }
  bool on_timer_tick(Cycles at) {
    const Cycles since_midnight = machine.cycles_since_local_midnight() - machine.now() + at;
    return since_midnight % kCyclesPerTimerTick == 0;
  }
  void run_until_output_off() {
    while (tones.state() != OutputState::Off)
      machine.wait_until(machine.now() + kCyclesPerToneTick);
  }

  test::SimulatedMachine machine;
  Clock clock;
  ToneQueue tones{machine, clock};
  MusicState music;
};

constexpr Cycles ticks(std::int64_t n) {
  return static_cast<Cycles>(n) * kCyclesPerToneTick;
}

TEST(ToneQueue, WinTuneAfterTheOpeningTuneFollowsGaplesslyAndGoesOffAfterTheIdleTicks) {
  Rig rig;
  play_tune(kOpeningTune, rig.music, rig.tones);
  const std::size_t from = rig.machine.tone_changes().size();
  play_tune(kWinTune, rig.music, rig.tones);
  const Cycles returned_at = rig.machine.now();
  rig.tones.drain();
  const Cycles drained_at = rig.machine.now();
  rig.run_until_output_off();

  const Cycles origin = rig.first_change_to(2259, from);
  const std::vector<TickChange> expected = {
      {-36, 36},  // the opening tune's last silence
      {0, 2259},   {85, 36},  {97, 2259},  {182, 36}, {194, 2259}, {279, 36},
      {291, 3013}, {418, 36}, {436, 1807}, {521, 36}, {533, 1807}, {618, 36},
      {630, 1807}, {715, 36}, {727, 2259}, {812, 36},
  };
  std::vector<TickChange> timeline = rig.changes_from(from, origin);
  ASSERT_EQ(timeline.size(), expected.size() + 1);
  const TickChange off = timeline.back();
  timeline.pop_back();
  EXPECT_EQ(timeline, expected);
  EXPECT_EQ(returned_at, origin + ticks(802));
  EXPECT_EQ(drained_at, origin + ticks(824));
  EXPECT_EQ(off.divisor, 0);
  EXPECT_GE(off.tick, 824 + 33);
  EXPECT_LE(off.tick, 824 + 64);
  EXPECT_EQ(rig.tones.state(), OutputState::Off);
}

TEST(ToneQueue, LongBackgroundTuneHoldsTheCallerUntilAllButItsLast32HaveStarted) {
  // 40 notes of 8 ticks (7 sounding, 1 silent), each of its own pitch.
  std::string tune = "MBT255L64";
  for (int n = 1; n <= 40; ++n) tune += "N" + std::to_string(n);
  Rig rig;
  play_tune(tune, rig.music, rig.tones);
  const Cycles returned_at = rig.machine.now();
  rig.tones.drain();

  const Cycles origin = rig.first_change_to(pitch_divisor(0, 0), 0);
  std::vector<TickChange> expected;
  for (unsigned i = 0; i < 40; ++i) {
    expected.push_back({8 * i, pitch_divisor(i % 12, i / 12)});
    expected.push_back({8 * i + 7, kSilentDivisor});
  }
  EXPECT_EQ(rig.changes_from(0, origin), expected);
  EXPECT_EQ(returned_at, origin + ticks(7 * 8));  // the 8th note has just started
}

TEST(ToneQueue, TuneQueuedWhileIdleStartsAtTheNextTick) {
  Rig rig;
  play_tune("C", rig.music, rig.tones);
  rig.tones.drain();
  ASSERT_EQ(rig.tones.state(), OutputState::Idle);
  const Cycles idle_at = rig.machine.now();
  const std::size_t from = rig.machine.tone_changes().size();
  play_tune("MBD", rig.music, rig.tones);
  rig.tones.drain();
  ASSERT_LT(from, rig.machine.tone_changes().size());
  EXPECT_EQ(rig.machine.tone_changes()[from], (test::ToneChange{idle_at + ticks(1), 1004}));
}

TEST(ToneQueue, TuneQueuedWhileOffStartsOneToneTickAfterTheNextTimerTick) {
  struct Case {
    const char* name;
    Cycles start_phase;   // cycles into the timer tick at which the machine starts
    bool after_self_off;  // a tune has played and the output has switched itself off
  };
  const Case cases[] = {
      {"fresh, mid-tick", 20000, false},
      {"fresh, on a timer tick", 0, false},
      {"fresh, just before a timer tick", kCyclesPerTimerTick - 1, false},
      {"after the output switched itself off", 20000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(1000, c.start_phase);
    if (c.after_self_off) {
      play_tune("C", rig.music, rig.tones);
      rig.run_until_output_off();
      ASSERT_EQ(rig.tones.state(), OutputState::Off);
    }
    // The count must change, so from exactly on a timer tick the next one is a whole tick on.
    const Cycles next_timer_tick = rig.clock.next_tick_at();
    const std::size_t from = rig.machine.tone_changes().size();
    play_tune("MBD", rig.music, rig.tones);
    rig.tones.drain();
    ASSERT_LT(from, rig.machine.tone_changes().size());
    EXPECT_EQ(rig.machine.tone_changes()[from],
              (test::ToneChange{next_timer_tick + ticks(1), 1004}));
  }
}

TEST(ToneQueue, FinishPlaysEverythingOutThenStopsOnTheNextTimerTick) {
  Rig rig;
  play_tune("MBT255L64CDE", rig.music, rig.tones);
  rig.tones.finish();
  EXPECT_EQ(rig.tones.state(), OutputState::Off);
  EXPECT_FALSE(rig.machine.speaker_on());

  const Cycles origin = rig.first_change_to(1129, 0);
  std::vector<TickChange> timeline = rig.changes_from(0, origin);
  ASSERT_FALSE(timeline.empty());
  const TickChange off = timeline.back();
  timeline.pop_back();
  EXPECT_EQ(timeline, (std::vector<TickChange>{
                          {0, 1129}, {7, 36}, {8, 1004}, {15, 36}, {16, 903}, {23, 36}}));
  EXPECT_EQ(off.divisor, 0);
  EXPECT_GT(off.tick, 24);
  EXPECT_LE(off.tick, 24 + 32);
  EXPECT_TRUE(rig.on_timer_tick(origin + ticks(off.tick)));
}

TEST(ToneQueue, ResetCutsPlayingMusicOnTheNextTimerTickAndEmptiesTheQueue) {
  Rig rig;
  play_tune("MBT32L1CDE", rig.music, rig.tones);
  rig.machine.wait_until(rig.machine.now() + 5 * kCyclesPerTimerTick + 1000);
  ASSERT_EQ(rig.tones.state(), OutputState::Playing);
  const std::size_t from = rig.machine.tone_changes().size();
  rig.tones.reset();
  EXPECT_EQ(rig.tones.state(), OutputState::Off);
  EXPECT_EQ(rig.tones.waiting(), 0U);
  EXPECT_FALSE(rig.machine.speaker_on());
  ASSERT_EQ(rig.machine.tone_changes().size(), from + 1);
  const test::ToneChange off = rig.machine.tone_changes().back();
  EXPECT_EQ(off.divisor, 0);
  EXPECT_TRUE(rig.on_timer_tick(off.at));

  // What was cut does not come back: the next tune starts with its own first note.
  const std::size_t again = rig.machine.tone_changes().size();
  play_tune("MBA", rig.music, rig.tones);
  rig.tones.drain();
  ASSERT_LT(again, rig.machine.tone_changes().size());
  EXPECT_EQ(rig.machine.tone_changes()[again].divisor, 677);
}

// What the tick is expected to do with any events: each tone for exactly its sound_ticks,
// then its silence, the next event on the very next tick; a divisor of 36 or less silent;
// silence once the music is over.
std::vector<TickChange> gapless_timeline(const std::vector<ToneEvent>& events) {
  std::vector<TickChange> out;
  std::uint16_t sounding = 0;
  std::int64_t tick = 0;
  const auto sound = [&](std::uint16_t divisor) {
    if (divisor != sounding) out.push_back({tick, divisor});
    sounding = divisor;
  };
  for (const ToneEvent& e : events) {
    sound(std::max(e.divisor, kSilentDivisor));
    tick += e.sound_ticks;
    if (e.silence_ticks == 0) continue;
    sound(kSilentDivisor);
    tick += e.silence_ticks;
  }
  sound(kSilentDivisor);  // the music is over
  return out;
}

TEST(ToneQueue, EachEventSoundsForExactlyItsTicksWithoutGaps) {
  const std::vector<ToneEvent> events = {
      {1000, 1, 0},       // legato: the next tone on the very next tick
      {1001, 10, 2},      //
      {20, 5, 0},         // at or below the silent divisor: silence
      {36, 3, 1},         //
      {1002, 65535, 1},   // the low part alone
      {1003, 65536, 0},   // a high unit and a low part of 0
      {1004, 65537, 3},   //
      {1005, 131072, 7},  //
      {1006, 4, 0},
  };
  Rig rig;
  for (const ToneEvent& event : events) rig.tones.enqueue(event);
  rig.tones.drain();
  const Cycles origin = rig.first_change_to(1000, 0);
  EXPECT_EQ(rig.changes_from(0, origin), gapless_timeline(events));
  // The output stays on in Idle, tone silent, until its idle time has run out.
  EXPECT_TRUE(rig.machine.speaker_on());
  EXPECT_EQ(rig.tones.state(), OutputState::Idle);
}

TEST(ToneQueue, NearlyDoneIsTenTicksBeforeTheLastToneEndsOrWhenAShortLastToneIsTaken) {
  Rig rig;
  rig.tones.wait_nearly_done();  // nothing queued: at once
  EXPECT_EQ(rig.machine.now(), 0U);

  rig.tones.enqueue({1000, 30, 5});
  rig.tones.enqueue({1001, 50, 7});
  rig.tones.wait_nearly_done();
  const Cycles origin = rig.first_change_to(1000, 0);
  EXPECT_EQ(rig.machine.now(), origin + ticks(35 + 40));

  // Queued with 10 ticks and a silence left of the one before: taken at tick 92.
  rig.tones.enqueue({1002, 8, 30});
  rig.tones.wait_nearly_done();
  EXPECT_EQ(rig.machine.now(), origin + ticks(35 + 57));
  EXPECT_EQ(rig.first_change_to(1002, 0), origin + ticks(92));
}

TEST(ToneQueue, NearlyDoneOfATakenToneLeavesItsSilenceOut) {
  Rig rig;
  rig.tones.enqueue({1000, 40, 30});
  rig.machine.wait_until(rig.machine.now() + ticks(5));  // taken: nothing waits in the queue
  rig.tones.wait_nearly_done();
  const Cycles origin = rig.first_change_to(1000, 0);
  EXPECT_EQ(rig.machine.now(), origin + ticks(40 - 10));
}

TEST(ToneQueue, StorageThatCannotBeHadIsError7AndChangesNothing) {
  Rig rig;
  ToneQueue starved(rig.machine, rig.clock, [] { return std::unique_ptr<ToneEvent[]>(); });
  try {
    starved.enqueue({1000, 10, 0});
    ADD_FAILURE() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code, kErrorNoStorage);
  }
  EXPECT_EQ(starved.state(), OutputState::Off);
  EXPECT_FALSE(rig.machine.speaker_on());
  EXPECT_TRUE(rig.machine.tone_changes().empty());
  EXPECT_EQ(rig.machine.now(), 0U);
}

}  // namespace
}  // namespace psr
