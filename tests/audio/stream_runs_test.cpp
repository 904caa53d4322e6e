// The stream's runs on virtual time: a tune starts where the server reads, on an empty
// stream or, uncorked, on one that has been corked; it is written ahead and topped up, ends
// a quarter second after the output went off, and the stream is corked half a minute after.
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

// A note of `ticks`, a rest of 40 and the output off.
SpeakerTimeline tune_at(Cycles start, Cycles ticks = 300) {
  SpeakerTimeline timeline;
  timeline.add({start, 2259});
  timeline.add({start + ticks * kTick, kSilentDivisor});
  timeline.add({start + (ticks + 40) * kTick, kSpeakerOff});
  return timeline;
}

StreamRuns::Steps look(StreamRuns& runs, const SpeakerTimeline& timeline, Cycles at) {
  return runs.look(timeline, at, Now{at}.ns());
}

TEST(StreamRuns, ATuneStartsWhereTheServerReadsAndACorkedStreamIsUncorked) {
  const Cycles start = 60 * kCyclesPerSecond;
  struct Row {
    const char* name;
    Cycles opened_before;  // how long before the tune the stream opened
    bool corked;
  };
  for (const Row row :
       {Row{"empty", kCyclesPerSecond, false}, Row{"corked", 31 * kCyclesPerSecond, true}}) {
    StreamRuns runs;
    runs.opened(Now{start - row.opened_before}.ns());
    const SpeakerTimeline silent;
    const StreamRuns::Steps idle = look(runs, silent, start - kTick);
    EXPECT_EQ(idle.cork, row.corked) << row.name;
    EXPECT_FALSE(idle.piece.has_value()) << row.name;
    const StreamRuns::Steps steps = look(runs, tune_at(start), start - kTick);
    ASSERT_TRUE(steps.piece.has_value()) << row.name;
    // Where the server reads, not after what was written: a server that read on past the
    // end of what was written would play a tune appended there late, or not at all.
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
  const SpeakerTimeline tune = tune_at(start, 1500);  // 2.6 s
  const Cycles off = start + 1540 * kTick;
  const Cycles end = off + StreamRuns::kRunEndsAfter;
  StreamRuns runs;
  runs.opened(Now{start - kCyclesPerSecond}.ns());
  const StreamRuns::Steps first = look(runs, tune, start);
  ASSERT_TRUE(first.piece.has_value());
  EXPECT_GE(first.piece->samples.size(), kSampleRateHz) << "a second ahead";
  EXPECT_FALSE(look(runs, tune, start + kCyclesPerSecond / 10).piece.has_value())
      << "more than three quarters of a second left";
  // Looked at on its cadence, a little late each time, the run never has less than half a
  // second written ahead.
  std::size_t written = first.piece->samples.size();
  Cycles at = start;
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(runs.next_look_ns(Now{at}.ns()), Now{at}.ns() + StreamRuns::kLookEveryNs);
    at += kCyclesPerSecond / 2 + kCyclesPerSecond / 1000;
    const StreamRuns::Steps topped = look(runs, tune, at);
    ASSERT_TRUE(topped.piece.has_value()) << "topped up at look " << n;
    written += topped.piece->samples.size();
    EXPECT_GE(written, (at - start) * kSampleRateHz / kCyclesPerSecond + kSampleRateHz / 2)
        << "look " << n;
  }

  EXPECT_FALSE(look(runs, tune, end - kTick).drop_queued);
  const StreamRuns::Steps ending = look(runs, tune, end);
  EXPECT_TRUE(ending.drop_queued);
  EXPECT_FALSE(ending.cork) << "left empty, uncorked, for the next tune";
  EXPECT_FALSE(runs.playing());
  const std::int64_t cork_at = Now{end}.ns() + StreamRuns::kCorkAfterNs;
  EXPECT_EQ(runs.next_look_ns(Now{end}.ns()), cork_at);
  EXPECT_FALSE(runs.look(tune, end + kTick, cork_at - 1).cork);
  EXPECT_TRUE(runs.look(tune, end + 2 * kTick, cork_at).cork);
  EXPECT_EQ(runs.next_look_ns(cork_at), std::nullopt) << "a corked stream sleeps";
  EXPECT_FALSE(look(runs, tune, end + 40 * kCyclesPerSecond).piece.has_value())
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
