// The stream's runs on virtual time: a tune starts where the server reads, on a stream that
// runs dry or, uncorked, on one that has been corked; it is written ahead and topped up,
// ends a quarter second after the output went off, and the stream is corked three seconds
// after.
#include "machine/audio/stream_runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace psr {
namespace {

constexpr Cycles kTick = kCyclesPerToneTick;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// Machine time and its nanoseconds side by side, as the output's clock gives them.
struct Now {
  Cycles at;
  std::int64_t ns() const {
    return static_cast<std::int64_t>(at / kCyclesPerSecond) * kNsPerSecond +
           static_cast<std::int64_t>((at % kCyclesPerSecond) * kNsPerSecond / kCyclesPerSecond);
  }
};

SpeakerTimeline tune_at(Cycles start) {
  SpeakerTimeline timeline;
  timeline.add({start, 2259});
  timeline.add({start + 300 * kTick, kSilentDivisor});
  timeline.add({start + 340 * kTick, kSpeakerOff});
  return timeline;
}

StreamRuns::Steps look(StreamRuns& runs, const SpeakerTimeline& timeline, Cycles at) {
  return runs.look(timeline, at, Now{at}.ns());
}

TEST(StreamRuns, ATuneStartsWhereTheServerReadsAndACorkedStreamIsUncorked) {
  const Cycles start = 10 * kCyclesPerSecond;
  struct Row {
    const char* name;
    Cycles opened_before;  // how long before the tune the stream opened
    bool corked;
  };
  for (const Row row :
       {Row{"dry", kCyclesPerSecond, false}, Row{"corked", 4 * kCyclesPerSecond, true}}) {
    StreamRuns runs;
    runs.opened(Now{start - row.opened_before}.ns());
    const SpeakerTimeline silent;
    const StreamRuns::Steps idle = look(runs, silent, start - kTick);
    EXPECT_EQ(idle.cork, row.corked) << row.name;
    EXPECT_FALSE(idle.piece.has_value()) << row.name;
    const StreamRuns::Steps steps = look(runs, tune_at(start), start - kTick);
    ASSERT_TRUE(steps.piece.has_value()) << row.name;
    // A stream that ran dry was read past what was written: a tune appended there would
    // fall into the past, corked since or not.
    EXPECT_TRUE(steps.piece_where_the_server_reads) << row.name;
    EXPECT_EQ(steps.uncork, row.corked) << row.name;
    EXPECT_EQ(steps.piece->back, 0u) << row.name;
    // Written a second ahead, the note a tone tick after sample 0.
    EXPECT_GE(steps.piece->samples.size(), kSampleRateHz) << row.name;
    EXPECT_TRUE(std::all_of(steps.piece->samples.begin(), steps.piece->samples.begin() + 82,
                            [](float v) { return v == 0.0f; }))
        << row.name;
    EXPECT_TRUE(runs.playing()) << row.name;
  }
}

TEST(StreamRuns, ARunIsToppedUpWhenItRunsLowEndsAfterTheOutputWentOffAndTheStreamIsCorked) {
  const Cycles start = 10 * kCyclesPerSecond;
  const SpeakerTimeline tune = tune_at(start);
  const Cycles off = start + 340 * kTick;
  StreamRuns runs;
  runs.opened(Now{start - kCyclesPerSecond}.ns());
  ASSERT_TRUE(look(runs, tune, start).piece.has_value());
  EXPECT_FALSE(look(runs, tune, start + kCyclesPerSecond / 10).piece.has_value())
      << "more than three quarters of a second left";
  EXPECT_TRUE(look(runs, tune, start + kCyclesPerSecond / 2).piece.has_value()) << "topped up";
  EXPECT_EQ(runs.next_look_ns(Now{start}.ns()), Now{start}.ns() + StreamRuns::kLookEveryNs);

  EXPECT_FALSE(look(runs, tune, off + StreamRuns::kRunEndsAfter - kTick).drop_queued);
  const StreamRuns::Steps end = look(runs, tune, off + StreamRuns::kRunEndsAfter);
  EXPECT_TRUE(end.drop_queued);
  EXPECT_FALSE(end.cork) << "left running, empty, for the next tune";
  EXPECT_FALSE(runs.playing());
  const Cycles ended = off + StreamRuns::kRunEndsAfter;
  const std::int64_t cork_at = Now{ended}.ns() + StreamRuns::kCorkAfterNs;
  EXPECT_EQ(runs.next_look_ns(Now{ended}.ns()), cork_at);
  EXPECT_FALSE(runs.look(tune, ended + kTick, cork_at - 1).cork);
  EXPECT_TRUE(runs.look(tune, ended + 2 * kTick, cork_at).cork);
  EXPECT_EQ(runs.next_look_ns(cork_at), std::nullopt) << "a corked stream sleeps";
  EXPECT_FALSE(look(runs, tune, ended + 4 * kCyclesPerSecond).piece.has_value())
      << "a tune played is not played again";
}

TEST(StreamRuns, ARunToldWhileTheStreamCouldNotPlayItIsPlayedWholeWhenItIsRecent) {
  const Cycles start = 10 * kCyclesPerSecond;
  struct Row {
    Cycles late;
    bool played_whole;
  };
  for (const Row row : {Row{kCyclesPerSecond, true}, Row{2 * kCyclesPerSecond, false}}) {
    StreamRuns runs;
    runs.opened(Now{start + row.late}.ns());
    const StreamRuns::Steps steps = look(runs, tune_at(start), start + row.late);
    ASSERT_TRUE(steps.piece.has_value()) << row.late;
    // Whole: its note of 300 ticks (24,700 samples) sounds all through; else only what
    // was left of it a second and a half before.
    const auto sounding = std::count_if(steps.piece->samples.begin(), steps.piece->samples.end(),
                                        [](float v) { return std::abs(v) > 0.01f; });
    EXPECT_EQ(sounding > 20'000, row.played_whole) << row.late << ": " << sounding;
  }
}

}  // namespace
}  // namespace psr
