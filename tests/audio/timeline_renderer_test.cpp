// The timeline renderer: the speaker's changes drawn at their exact instants, the same
// to the sample whatever the device's buffers, and runs it passed without drawing found.
#include "machine/audio/timeline_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/timeline_of.hpp"

namespace psr {
namespace {

constexpr Cycles kTick = kCyclesPerToneTick;
constexpr Cycles kAnchor = 5 * kCyclesPerSecond + 123;  // the instant of sample 0

// Two notes with a rest, a legato change of pitch, then the output off.
const SpeakerTimeline kTune = timeline_of({
    {kAnchor + 10 * kTick, 2259},
    {kAnchor + 95 * kTick, kSilentDivisor},
    {kAnchor + 107 * kTick, 18078},
    {kAnchor + 180 * kTick, 564},
    {kAnchor + 240 * kTick, kSilentDivisor},
    {kAnchor + 280 * kTick, kSpeakerOff},
});

std::vector<float> render_in_buffers(const SpeakerTimeline& timeline, std::size_t buffer,
                                     std::size_t total) {
  TimelineRenderer renderer;
  renderer.anchor(kAnchor);
  std::vector<float> out(total);
  for (std::size_t at = 0; at < total; at += buffer) {
    renderer.render(std::span(out).subspan(at, std::min(buffer, total - at)), timeline);
  }
  return out;
}

// What the synth draws for the same changes placed by hand: instant t is sample
// (t - anchor) * 48,000 / 1,193,180.
std::vector<float> drawn_by_hand(const SpeakerTimeline& timeline, std::size_t total,
                                 Cycles anchor = kAnchor) {
  std::vector<SquareWaveSynth::Change> changes;
  for (const SpeakerChange& change : timeline.kept()) {
    changes.push_back({units_of_cycles(change.at - anchor), change.divisor});
  }
  SquareWaveSynth synth;
  std::vector<float> out(total);
  synth.render(out, changes);
  return out;
}

TEST(TimelineRenderer, DrawsEveryChangeAtItsInstantWhateverTheBufferSize) {
  constexpr std::size_t kTotal = 30'000;
  const std::vector<float> expected = drawn_by_hand(kTune, kTotal);
  ASSERT_NE(std::count(expected.begin(), expected.end(), 0.0f), kTotal) << "it sounds";
  for (std::size_t buffer : {1u, 7u, 255u, 480u, 960u, 1920u, 4096u, 30'000u}) {
    EXPECT_EQ(render_in_buffers(kTune, buffer, kTotal), expected) << buffer << " frames";
  }
}

TEST(TimelineRenderer, ALateChangeSoundsFromTheNextSampleAndAWithdrawnOneNever) {
  TimelineRenderer renderer;
  renderer.anchor(kAnchor);
  std::vector<float> out(2000);
  SpeakerTimeline timeline;
  renderer.render(std::span(out).first(1000), timeline);
  // Told after its instant was drawn: it sounds from the next sample on.
  timeline.add({kAnchor + 2 * kTick, 1129});
  timeline.add({kAnchor + 400 * kTick, kSilentDivisor});
  renderer.render(std::span(out).subspan(1000), timeline);
  EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 1000, [](float v) { return v == 0.0f; }));
  EXPECT_NE(std::count(out.begin() + 1000, out.end(), 0.0f), 1000);

  TimelineRenderer second;
  second.anchor(kAnchor);
  SpeakerTimeline withdrawn = timeline_of({{kAnchor + 100 * kTick, 1129}});
  withdrawn.withdraw_from(kAnchor + 100 * kTick);
  std::vector<float> silent(20'000);
  second.render(silent, withdrawn);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
}

TEST(TimelineRenderer, FindsARunItPassedWhileTheOutputWasOffAndDrawsItWholeThere) {
  TimelineRenderer renderer;
  renderer.anchor(kAnchor + 150 * kTick);  // opened late, into the middle of the tune
  EXPECT_EQ(renderer.missed_run(kTune, 0), kAnchor + 10 * kTick);
  EXPECT_EQ(renderer.missed_run(kTune, kAnchor + 11 * kTick), std::nullopt) << "too old";
  renderer.anchor(kAnchor + 10 * kTick);
  std::vector<float> late(30'000);
  renderer.render(late, kTune);
  EXPECT_EQ(late, drawn_by_hand(kTune, 30'000, kAnchor + 10 * kTick));
  EXPECT_EQ(renderer.missed_run(kTune, 0), std::nullopt) << "drawn";
}

TEST(TimelineRenderer, IsBetweenRunsOnlyWhileTheOutputIsOffAndNothingFades) {
  TimelineRenderer renderer;
  renderer.anchor(kAnchor);
  EXPECT_TRUE(renderer.between_runs(kTune, kAnchor, kAnchor + 10 * kTick));
  EXPECT_FALSE(renderer.between_runs(kTune, kAnchor, kAnchor + 11 * kTick)) << "a note";
  std::vector<float> out(100 * 82);
  renderer.render(out, kTune);
  const Cycles in_the_rest = kAnchor + 100 * kTick;
  EXPECT_FALSE(renderer.between_runs(kTune, in_the_rest, in_the_rest + kTick)) << "a rest";
  std::vector<float> rest(400 * 82);
  renderer.render(rest, kTune);
  const Cycles after = renderer.next_instant();
  EXPECT_TRUE(renderer.between_runs(kTune, after, after + kCyclesPerSecond));
}

}  // namespace
}  // namespace psr
