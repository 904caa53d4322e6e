#pragma once
// AheadWriter: the samples of one stream run, written ahead of their instants as far as the
// speaker's timeline is known, and written again from where a change told later makes them
// wrong.
//
// Time base: the run's samples (48 kHz) counted from 0, sample 0 drawn for the instant given
// to begin(); from there every sample is exactly 1,193,180 / 48,000 cycles after the one
// before (TimelineRenderer), so the anchor between machine time and the stream never moves
// within a run.
//
// The run is drawn in blocks of kBlockFrames. Before each block the renderer's whole state is
// kept, for the last kKeptBlocks blocks, so that a block can be drawn again from exactly the
// state it began in: a change the timeline shows from instant t on makes the writer go back
// to the block that holds t and draw from there, and every sample before t comes out as it
// was. The audio server is then told to write the new samples over the old ones.
//
// Pure and single-threaded: owned by the thread that writes to the server. Allocates only
// when made.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "machine/audio/speaker_timeline.hpp"
#include "machine/audio/timeline_renderer.hpp"

namespace psr {

class AheadWriter {
 public:
  static constexpr std::size_t kBlockFrames = 1024;  // 21.3 ms
  // How far back a block can be drawn again, and so how far ahead the writer may write:
  // 2.7 s.
  static constexpr std::size_t kKeptBlocks = 128;
  // What one update() writes at most: 2 s.
  static constexpr std::size_t kMostBlocksAtOnce = 94;

  // Samples to hand the server: they start `back` samples before the end of what was
  // written before (0: they follow it).
  struct Piece {
    std::uint64_t back = 0;
    std::span<const float> samples;
  };

  AheadWriter();

  // A new run: sample 0 is drawn for instant `at`; nothing is written.
  void begin(Cycles at);
  std::uint64_t written() const { return written_; }
  // The instant the next sample to be written is drawn for.
  Cycles written_to() const { return state_before(written_blocks()).next_instant(); }
  // The first sample drawn for `at` or later.
  std::uint64_t sample_of(Cycles at) const;

  // Brings what was written in line with `timeline`, never writing again a sample before
  // `keep_before` (it has been played, or is on its way to the speaker), and writes ahead
  // to `until`. Nothing when nothing is to be written.
  std::optional<Piece> update(const SpeakerTimeline& timeline, std::uint64_t keep_before,
                              Cycles until);

  // Everything told has been written: the timeline ends with the output off, the stream is
  // drawn past that instant, and nothing fades any more.
  bool finished(const SpeakerTimeline& timeline) const;

 private:
  std::uint64_t written_blocks() const { return written_ / kBlockFrames; }
  TimelineRenderer& state_before(std::uint64_t block) { return states_[block % states_.size()]; }
  const TimelineRenderer& state_before(std::uint64_t block) const {
    return states_[block % states_.size()];
  }
  // The earliest instant, from `from` on, at which the two timelines tell different things.
  static std::optional<Cycles> first_difference(const SpeakerTimeline& a, const SpeakerTimeline& b,
                                                Cycles from);

  // The renderer's state at the start of each kept block, and at the end of the last one.
  std::vector<TimelineRenderer> states_;
  std::uint64_t oldest_kept_block_ = 0;
  std::uint64_t written_ = 0;  // whole blocks only
  Cycles anchor_ = 0;
  SpeakerTimeline drawn_;  // what the written samples show
  std::vector<float> buffer_;
};

}  // namespace psr
