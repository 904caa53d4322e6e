// The page's speaker on virtual time: what it hands the page's player is the native
// writer's own sound of the same changes, run by run, written over where a change came late.
#include "machine/web/web_speaker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "machine/audio/ahead_writer.hpp"
#include "machine/audio/stream_runs.hpp"

namespace psr::web {
namespace {

constexpr Cycles kTick = kCyclesPerToneTick;

// The page's player: every run's samples where the speaker put them.
struct Player final : SoundSink {
  struct Run {
    Cycles anchor;
    std::vector<float> samples;
    std::vector<std::uint64_t> firsts;  // where each piece began
    bool ended = false;
  };
  std::vector<Run> runs;

  void run_starts(Cycles anchor) override { runs.push_back({anchor, {}, {}}); }
  void samples(std::uint64_t first, std::span<const float> samples) override {
    Run& run = runs.back();
    run.firsts.push_back(first);
    run.samples.resize(static_cast<std::size_t>(first));
    run.samples.insert(run.samples.end(), samples.begin(), samples.end());
  }
  void run_ends() override { runs.back().ended = true; }
};

// Time is what each look is given; the clock is for tell() alone.
struct StoppedClock final : HostClock {
  Cycles now() const override { return 0; }
  Cycles cycles_since_local_midnight() const override { return 0; }
};

// The native writer's sound of `timeline` from `anchor`, as far as `samples`.
std::vector<float> written(const SpeakerTimeline& timeline, Cycles anchor, std::size_t samples) {
  AheadWriter writer;
  writer.begin(anchor);
  std::vector<float> out;
  while (out.size() < samples) {
    const std::optional<AheadWriter::Piece> piece =
        writer.update(timeline, 0, writer.written_to() + kCyclesPerSecond);
    if (!piece) break;
    out.insert(out.end(), piece->samples.begin(), piece->samples.end());
  }
  out.resize(samples);
  return out;
}

void tell(WebSpeaker& speaker, SpeakerTimeline& told, SpeakerChange change) {
  speaker.change(change.at, change.divisor);
  told.add(change);
}

TEST(WebSpeaker, ATuneIsOneRunOfTheNativeWritersSamplesFromItsAnchor) {
  Player player;
  StoppedClock clock;
  WebSpeaker speaker(player, clock);
  SpeakerTimeline told;
  const Cycles start = 10 * kCyclesPerSecond;
  EXPECT_EQ(speaker.look(start - kTick), std::nullopt) << "nothing to play, nothing to look at";
  EXPECT_TRUE(player.runs.empty());
  tell(speaker, told, {start + kTick, 2259});
  tell(speaker, told, {start + 300 * kTick, kSilentDivisor});
  tell(speaker, told, {start + 340 * kTick, kSpeakerOff});
  const std::optional<Cycles> next = speaker.look(start);
  ASSERT_EQ(player.runs.size(), 1u);
  EXPECT_EQ(player.runs[0].anchor, start) << "sample 0 is drawn for the present";
  ASSERT_TRUE(next.has_value()) << "a playing run is looked at again";
  EXPECT_GT(*next, start);
  EXPECT_LE(*next, start + kCyclesPerSecond * StreamRuns::kLookEveryNs / 1'000'000'000 + 1);
  const std::vector<float>& heard = player.runs[0].samples;
  ASSERT_GT(heard.size(), 340u * kTick * 48'000 / kCyclesPerSecond) << "the whole tune ahead";
  EXPECT_EQ(heard, written(told, start, heard.size()));
  EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](float sample) { return sample != 0; }));

  // A quarter second after the output went off the run ends; the next tune is a run of its
  // own, anchored afresh.
  const Cycles quiet = start + 340 * kTick + kCyclesPerSecond / 4;
  EXPECT_EQ(speaker.look(quiet), std::nullopt);
  EXPECT_TRUE(player.runs[0].ended);
  const Cycles again = quiet + 3 * kCyclesPerSecond;
  tell(speaker, told, {again + kTick, 1000});
  tell(speaker, told, {again + 50 * kTick, kSpeakerOff});
  speaker.look(again);
  ASSERT_EQ(player.runs.size(), 2u);
  EXPECT_EQ(player.runs[1].anchor, again);
  EXPECT_EQ(player.runs[1].firsts.front(), 0u);
}

TEST(WebSpeaker, AChangeToldLateIsWrittenOverFromItsBlockAndTheRestKept) {
  Player player;
  StoppedClock clock;
  WebSpeaker speaker(player, clock);
  SpeakerTimeline told;
  const Cycles start = 5 * kCyclesPerSecond;
  tell(speaker, told, {start + kTick, 2259});
  tell(speaker, told, {start + 400 * kTick, kSpeakerOff});
  speaker.look(start);
  const std::vector<float> first_sound = player.runs[0].samples;

  // The tune goes on where its end was foreseen.
  speaker.withdraw_from(start + 400 * kTick);
  told.withdraw_from(start + 400 * kTick);
  tell(speaker, told, {start + 400 * kTick, 1500});
  tell(speaker, told, {start + 500 * kTick, kSpeakerOff});
  speaker.look(start + 100 * kTick);
  const Player::Run& run = player.runs[0];
  ASSERT_EQ(run.firsts.size(), 2u);
  const std::uint64_t changed_sample = 400 * kTick * 48'000 / kCyclesPerSecond;
  EXPECT_LT(run.firsts[1], changed_sample) << "written over from the block that holds it";
  EXPECT_GT(run.firsts[1], 0u) << "and not from the run's start";
  EXPECT_EQ(run.samples, written(told, start, run.samples.size()));
  EXPECT_TRUE(std::equal(first_sound.begin(),
                         first_sound.begin() + static_cast<std::ptrdiff_t>(run.firsts[1]),
                         run.samples.begin()));
}

}  // namespace
}  // namespace psr::web
