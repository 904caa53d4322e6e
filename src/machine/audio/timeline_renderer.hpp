#pragma once
// TimelineRenderer: draws the speaker's timeline as the samples of one audio stream.
//
// Time base: the stream's samples (48 kHz, counted by the synth) and machine time (timer
// cycles). anchor() ties the next sample to a machine instant; from there each sample is
// 1,193,180 / 48,000 cycles later than the one before, exactly (audio_units.hpp), so every
// change is drawn at its own instant to the sample and every note keeps its length
// whatever the buffer size. Changes the timeline shows for time already drawn (they came
// late, or the stream was anchored after them) take effect at the next sample.
//
// Pure and single-threaded: owned by whichever thread renders. render() neither
// allocates nor blocks.
#include <cstdint>
#include <optional>
#include <span>

#include "machine/audio/audio_units.hpp"
#include "machine/audio/speaker_timeline.hpp"
#include "machine/audio/square_wave_synth.hpp"

namespace psr {

class TimelineRenderer {
 public:
  // The next sample is drawn for instant `at`.
  void anchor(Cycles at);
  bool anchored() const { return anchored_; }
  // The instant the next sample is drawn for (the start of its interval, rounded down).
  Cycles next_instant() const;
  std::uint64_t next_sample() const { return synth_.next_sample(); }
  // The output was last drawn off and nothing fades any more.
  bool quiet() const { return synth_.idle() && divisor_ == kSpeakerOff; }

  // The output is off from `from` to `until` and nothing fades: the stream may be moved
  // within that span without changing anything heard (a rest inside a tune would change
  // its length).
  bool between_runs(const SpeakerTimeline& timeline, Cycles from, Cycles until) const;
  // While the output is off: where a run begins (a change from off to anything else) that
  // the stream has passed without drawing, no earlier than `earliest`. Anchored there, the
  // run is heard whole, a little late: it was told after its instant had been drawn (its
  // first note comes 1.7 ms after it is known), or the device opened after it began.
  std::optional<Cycles> missed_run(const SpeakerTimeline& timeline, Cycles earliest) const;

  void render(std::span<float> out, const SpeakerTimeline& timeline) noexcept;

 private:
  // Synth time of an instant; instants before the anchor come before every sample.
  AudioUnits units_of(Cycles at) const;
  void render_chunk(std::span<float> out, const SpeakerTimeline& timeline) noexcept;

  SquareWaveSynth synth_;
  bool anchored_ = false;
  Cycles anchor_at_ = 0;
  AudioUnits anchor_units_ = 0;
  std::uint16_t divisor_ = kSpeakerOff;  // the last one given to the synth
  Cycles off_since_ = 0;                 // the instant the output was last drawn off
};

}  // namespace psr
