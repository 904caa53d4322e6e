/*
 * Turns timed divisor changes into samples by mapping each change's cycle instant to the synth's
 * unit count through the pair of values that anchor() stores. render() works in chunks: each folds
 * the changes already passed into one divisor, places the later ones at their own units and has
 * the synth draw. divisor_ and off_since_ carry over between chunks, and between_runs() and
 * missed_run() judge by them.
 */
#include "machine/audio/timeline_renderer.hpp"

#include <algorithm>
#include <array>

namespace psr {
namespace {

// Changes fall on the tone tick grid (every 82.4 samples), so a chunk this long holds at
// most four of them; the array leaves room for a late change on top.
constexpr std::size_t kChunkFrames = 256;
constexpr std::size_t kMaxChanges = 16;

}  // namespace

void TimelineRenderer::anchor(Cycles at) {
  anchored_ = true;
  anchor_at_ = at;
  anchor_units_ = units_of_sample(synth_.next_sample());
}

Cycles TimelineRenderer::next_instant() const {
  // Measured from the anchor, not added up per sample, so the rounding never accumulates: one
  // sample on gives 59,659 / 2,400 = 24 cycles, a hundred give 2,485.
  return anchor_at_ + (units_of_sample(synth_.next_sample()) - anchor_units_) / kUnitsPerCycle;
}

AudioUnits TimelineRenderer::units_of(Cycles at) const {
  if (at < anchor_at_) return 0;
  return anchor_units_ + units_of_cycles(at - anchor_at_);
}

bool TimelineRenderer::between_runs(const SpeakerTimeline& timeline, Cycles from,
                                    Cycles until) const {
  if (!synth_.idle() || divisor_ != kSpeakerOff || timeline.divisor_at(from) != kSpeakerOff) {
    return false;
  }
  return std::none_of(timeline.kept().begin(), timeline.kept().end(),
                      [&](const SpeakerChange& c) { return c.at >= from && c.at < until; });
}

std::optional<Cycles> TimelineRenderer::missed_run(const SpeakerTimeline& timeline,
                                                   Cycles earliest) const {
  if (!synth_.idle() || divisor_ != kSpeakerOff) return std::nullopt;
  const Cycles drawn_to = next_instant();
  std::uint16_t before = timeline.base_divisor;
  for (const SpeakerChange& change : timeline.kept()) {
    if (change.at >= drawn_to) break;
    // A start before off_since_ is passed over: the output has been drawn off since then, and
    // returning it could play a finished run again.
    if (before == kSpeakerOff && change.divisor != kSpeakerOff && change.at >= earliest &&
        change.at >= off_since_) {
      return change.at;
    }
    before = change.divisor;
  }
  return std::nullopt;
}

void TimelineRenderer::render(std::span<float> out, const SpeakerTimeline& timeline) noexcept {
  while (!out.empty()) {
    const std::size_t frames = std::min(out.size(), kChunkFrames);
    render_chunk(out.first(frames), timeline);
    out = out.subspan(frames);
  }
}

void TimelineRenderer::render_chunk(std::span<float> out,
                                    const SpeakerTimeline& timeline) noexcept {
  const AudioUnits start = units_of_sample(synth_.next_sample());
  const AudioUnits end = start + out.size() * kUnitsPerSample;
  std::array<SquareWaveSynth::Change, kMaxChanges> changes{};
  std::size_t count = 0;
  const std::span<const SpeakerChange> kept = timeline.kept();
  std::size_t next = 0;
  // Only the last passed change counts: a run from off to 1,000 and back that lies wholly before
  // start leaves this off and draws nothing.
  std::uint16_t in_effect = timeline.base_divisor;
  while (next < kept.size() && units_of(kept[next].at) < start) in_effect = kept[next++].divisor;
  if (in_effect != divisor_) {
    changes[count++] = {start, in_effect};
    if (in_effect == kSpeakerOff) off_since_ = next_instant();
  }
  // When the array fills, the changes left over lie before the next chunk's start, so that chunk
  // folds them into its in_effect.
  for (; next < kept.size() && count < kMaxChanges; ++next) {
    const AudioUnits at = units_of(kept[next].at);
    if (at >= end) break;
    changes[count++] = {at, kept[next].divisor};
    if (kept[next].divisor == kSpeakerOff) off_since_ = kept[next].at;
  }
  if (count > 0) divisor_ = changes[count - 1].divisor;
  synth_.render(out, std::span(changes).first(count));
}

}  // namespace psr
