// The stream written ahead: the same samples, to the sample, however it is topped up, and a
// change told after its instant was written comes out as if it had been known from the
// start, every sample before it as it was.
#include "machine/audio/ahead_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/timeline_of.hpp"

namespace psr {
namespace {

constexpr Cycles kTick = kCyclesPerToneTick;
constexpr Cycles kAnchor = 7 * kCyclesPerSecond + 45;  // the instant of sample 0

// A tune of three notes and a rest, then the output off 40 ticks after its end.
const SpeakerTimeline kTune = timeline_of({
    {kAnchor + 2 * kTick, 2259},
    {kAnchor + 120 * kTick, kSilentDivisor},
    {kAnchor + 130 * kTick, 1129},
    {kAnchor + 400 * kTick, 4560},
    {kAnchor + 700 * kTick, kSilentDivisor},
    {kAnchor + 740 * kTick, kSpeakerOff},
});

std::vector<float> drawn_at_once(const SpeakerTimeline& timeline, std::size_t total) {
  TimelineRenderer renderer;
  renderer.anchor(kAnchor);
  std::vector<float> out(total);
  renderer.render(out, timeline);
  return out;
}

// The audio server's queue: each piece written over the end of what is queued.
struct ServerQueue {
  std::vector<float> samples;
  void take(const AheadWriter::Piece& piece) {
    ASSERT_LE(piece.back, samples.size());
    samples.resize(samples.size() - static_cast<std::size_t>(piece.back));
    samples.insert(samples.end(), piece.samples.begin(), piece.samples.end());
  }
};

Cycles instant_of_sample(std::uint64_t sample) {
  return kAnchor + sample * kCyclesPerSecond / kSampleRateHz;
}

TEST(AheadWriter, WritesTheSameSamplesHoweverItIsToppedUp) {
  const std::vector<float> expected = drawn_at_once(kTune, 80 * AheadWriter::kBlockFrames);
  for (const Cycles step : {kTick, 30 * kTick, kCyclesPerSecond / 4, 3 * kCyclesPerSecond}) {
    AheadWriter writer;
    writer.begin(kAnchor);
    ServerQueue queue;
    for (Cycles until = kAnchor; queue.samples.size() < expected.size(); until += step) {
      if (const auto piece = writer.update(kTune, writer.sample_of(until), until)) {
        EXPECT_EQ(piece->back, 0u) << "nothing changed";
        queue.take(*piece);
      }
    }
    queue.samples.resize(expected.size());
    EXPECT_EQ(queue.samples, expected) << "topped up every " << step << " cycles";
  }
}

TEST(AheadWriter, ALateChangeIsWrittenOverFromItsInstantAndNothingBeforeItMoves) {
  // What the tune's end looked like, and what came instead: a later store takes the
  // switch-off back and goes on with another note; a reset silences a note early.
  SpeakerTimeline goes_on = kTune;
  goes_on.withdraw_from(kAnchor + 740 * kTick);
  goes_on.add({kAnchor + 741 * kTick, 3000});
  goes_on.add({kAnchor + 900 * kTick, kSpeakerOff});
  SpeakerTimeline cut_short = kTune;
  cut_short.withdraw_from(kAnchor + 300 * kTick);
  cut_short.add({kAnchor + 300 * kTick, kSpeakerOff});
  struct Row {
    const char* name;
    const SpeakerTimeline& final_timeline;
    Cycles told_at;  // when the change was told, ahead of its instant
    Cycles changed_at;
  };
  for (const Row& row :
       {Row{"goes on", goes_on, kAnchor + 739 * kTick, kAnchor + 740 * kTick},
        Row{"cut short", cut_short, kAnchor + 290 * kTick, kAnchor + 300 * kTick}}) {
    AheadWriter writer;
    writer.begin(kAnchor);
    ServerQueue queue;
    const Cycles ahead = kCyclesPerSecond;
    Cycles now = kAnchor;
    for (; now < row.told_at; now += 100 * kTick) {
      if (const auto piece = writer.update(kTune, writer.sample_of(now), now + ahead)) {
        queue.take(*piece);
      }
    }
    const std::vector<float> before = queue.samples;
    now = row.told_at;
    const auto piece = writer.update(row.final_timeline, writer.sample_of(now), now + ahead);
    ASSERT_TRUE(piece.has_value()) << row.name;
    EXPECT_GT(piece->back, 0u) << row.name << ": written over";
    queue.take(*piece);
    const std::uint64_t first_rewritten = queue.samples.size() - piece->samples.size();
    EXPECT_LE(instant_of_sample(first_rewritten), row.changed_at) << row.name;
    EXPECT_GE(first_rewritten,
              writer.sample_of(now) / AheadWriter::kBlockFrames * AheadWriter::kBlockFrames)
        << row.name << ": nothing already played is written again";
    const std::vector<float> expected = drawn_at_once(row.final_timeline, queue.samples.size());
    EXPECT_EQ(queue.samples, expected) << row.name;
    const auto kept = static_cast<std::ptrdiff_t>(first_rewritten);
    const auto mismatch = std::mismatch(before.begin(), before.begin() + kept, expected.begin());
    EXPECT_EQ(mismatch.first - before.begin(), kept) << row.name;
  }
}

TEST(AheadWriter, IsFinishedOnlyOnceTheOutputIsOffAndNothingFades) {
  AheadWriter writer;
  writer.begin(kAnchor);
  EXPECT_FALSE(writer.finished(kTune)) << "nothing written";
  writer.update(kTune, 0, kAnchor + 500 * kTick);
  EXPECT_FALSE(writer.finished(kTune)) << "in the middle of the tune";
  writer.update(kTune, 0, kAnchor + 800 * kTick);
  EXPECT_TRUE(writer.finished(kTune)) << "drawn past the switch-off";
  SpeakerTimeline goes_on = kTune;
  goes_on.withdraw_from(kAnchor + 740 * kTick);
  goes_on.add({kAnchor + 760 * kTick, 3000});
  EXPECT_FALSE(writer.finished(goes_on)) << "a store after the end was foreseen";
}

TEST(AheadWriter, StartsARunAtItsAnchorWithSilenceBeforeItsFirstNote) {
  AheadWriter writer;
  writer.begin(kAnchor);
  const auto piece = writer.update(kTune, 0, kAnchor + kTick);
  ASSERT_TRUE(piece.has_value());
  EXPECT_EQ(piece->samples.size(), AheadWriter::kBlockFrames) << "whole blocks";
  EXPECT_EQ(writer.sample_of(kAnchor + 2 * kTick), 165u);
  EXPECT_TRUE(std::all_of(piece->samples.begin(), piece->samples.begin() + 165,
                          [](float v) { return v == 0.0f; }));
  EXPECT_NE(std::count(piece->samples.begin(), piece->samples.end(), 0.0f),
            static_cast<long>(piece->samples.size()));
}

// Where the stream is to start a run: the speaker already on, or its next switch-on.
TEST(SpeakerTimeline, TellsWhereTheSpeakerIsOnFromAnInstantOn) {
  SpeakerTimeline two_tunes = kTune;
  two_tunes.add({kAnchor + 900 * kTick, 1500});
  two_tunes.add({kAnchor + 950 * kTick, kSpeakerOff});
  struct Row {
    Cycles from;
    std::optional<Cycles> expected;
  };
  for (const Row& row :
       {Row{kAnchor, kAnchor + 2 * kTick}, Row{kAnchor + 50 * kTick, kAnchor + 50 * kTick},
        Row{kAnchor + 720 * kTick, kAnchor + 720 * kTick},
        Row{kAnchor + 740 * kTick, kAnchor + 900 * kTick},
        Row{kAnchor + 950 * kTick, std::nullopt}}) {
    EXPECT_EQ(two_tunes.on_from(row.from), row.expected) << (row.from - kAnchor) / kTick;
  }
}

}  // namespace
}  // namespace psr
