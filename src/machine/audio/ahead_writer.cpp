/*
 * Draws a run of speaker samples block by block, ahead of time, and redraws from the block where a
 * newly told timeline departs from the one last drawn. begin() must come first, since it anchors
 * the state before block 0. Each update() compares timelines, picks the first block to draw, and
 * restarts from the renderer state kept there. That ring of states also answers finished().
 */
#include "machine/audio/ahead_writer.hpp"

#include <algorithm>

namespace psr {

// One state more than the kept blocks: 128 block starts plus the end of the last block.
AheadWriter::AheadWriter() : states_(kKeptBlocks + 1), buffer_(kKeptBlocks * kBlockFrames) {}

void AheadWriter::begin(Cycles at) {
  anchor_ = at;
  written_ = 0;
  oldest_kept_block_ = 0;
  drawn_ = SpeakerTimeline{};
  state_before(0) = TimelineRenderer{};
  state_before(0).anchor(at);
}

std::uint64_t AheadWriter::sample_of(Cycles at) const {
  // Rounds up to a whole sample: 25 cycles past the anchor are 60,000 units, just over one sample,
  // so the result is 2.
  if (at <= anchor_) return 0;
  const AudioUnits units = units_of_cycles(at - anchor_);
  return (units + kUnitsPerSample - 1) / kUnitsPerSample;
}

std::optional<Cycles> AheadWriter::first_difference(const SpeakerTimeline& a,
                                                    const SpeakerTimeline& b, Cycles from) {
  const auto first_from = [from](const SpeakerTimeline& timeline) {
    const std::span<const SpeakerChange> kept = timeline.kept();
    return static_cast<std::size_t>(
        std::find_if(kept.begin(), kept.end(),
                     [from](const SpeakerChange& c) { return c.at >= from; }) -
        kept.begin());
  };
  // The lists compared below start at `from`, so a level already differing there would go
  // unnoticed without this test.
  if (a.divisor_at(from) != b.divisor_at(from)) return from;
  std::size_t i = first_from(a);
  std::size_t j = first_from(b);
  while (i < a.count && j < b.count && a.changes[i] == b.changes[j]) {
    ++i;
    ++j;
  }
  if (i == a.count && j == b.count) return std::nullopt;
  if (i == a.count) return b.changes[j].at;
  if (j == b.count) return a.changes[i].at;
  return std::min(a.changes[i].at, b.changes[j].at);
}

std::optional<AheadWriter::Piece> AheadWriter::update(const SpeakerTimeline& timeline,
                                                      std::uint64_t keep_before, Cycles until) {
  const std::uint64_t end_of_written = written_blocks();
  std::uint64_t first = end_of_written;
  const std::uint64_t keep_block = std::min(
      std::max<std::uint64_t>(keep_before / kBlockFrames, oldest_kept_block_), end_of_written);
  const Cycles kept_instant = state_before(keep_block).next_instant();
  if (const std::optional<Cycles> changed = first_difference(drawn_, timeline, kept_instant)) {
    // A change at an instant inside sample s is first heard in sample s + 1.
    const std::uint64_t sample = sample_of(*changed);
    // Stepping back one sample matters at block edges: for sample 1024 it gives 1023, hence block
    // 0, because the state before block 1 has already passed the change.
    const std::uint64_t block = (sample > 0 ? sample - 1 : 0) / kBlockFrames;
    first = std::min(first, std::max(block, keep_block));
  }
  drawn_ = timeline;

  const std::uint64_t wanted = (sample_of(until) + kBlockFrames - 1) / kBlockFrames;
  // Never ends short of the old end, so a redraw leaves no outdated tail; first + kKeptBlocks
  // keeps the piece within buffer_.
  const std::uint64_t end = std::max(
      end_of_written, std::min({wanted, end_of_written + kMostBlocksAtOnce, first + kKeptBlocks}));
  if (first == end) return std::nullopt;

  TimelineRenderer renderer = state_before(first);
  const std::span<float> out =
      std::span(buffer_).first(static_cast<std::size_t>(end - first) * kBlockFrames);
  for (std::uint64_t block = first; block < end; ++block) {
    state_before(block) = renderer;
    renderer.render(
        out.subspan(static_cast<std::size_t>(block - first) * kBlockFrames, kBlockFrames),
        timeline);
  }
  state_before(end) = renderer;
  // With end at 130, block 130 takes the slot of block 1, so 2 is the oldest state left.
  oldest_kept_block_ = std::max(oldest_kept_block_, end > kKeptBlocks ? end - kKeptBlocks : 0);
  written_ = end * kBlockFrames;
  // The span points into buffer_, so a later update() that draws overwrites it.
  return Piece{(end_of_written - first) * kBlockFrames, out};
}

bool AheadWriter::finished(const SpeakerTimeline& timeline) const {
  const TimelineRenderer& last = state_before(written_blocks());
  if (!last.quiet()) return false;
  if (timeline.count == 0) return timeline.base_divisor == kSpeakerOff;
  const SpeakerChange& final_change = timeline.changes[timeline.count - 1];
  return final_change.divisor == kSpeakerOff && last.next_instant() > final_change.at;
}

}  // namespace psr
