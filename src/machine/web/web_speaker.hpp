#pragma once
// WebSpeaker: the speaker in a page, drawn by the same band-limited synth as the native
// outputs and handed to the page's audio player ahead of its instants.
//
// The program's thread tells it every change ahead of its instant (Speaker); when the
// program next waits (tell(), or look() at a given instant), the sound is brought in line
// with them: a run of sound starts
// where the speaker goes on after a quiet spell, and is written ahead of the clock and
// written over where a change came late (StreamRuns, AheadWriter). The page places a run's
// first sample at the audio clock's instant for the run's anchor, a fixed lag later, and
// every later sample of the run right after the one before, so that the notes within a
// tune keep their spacing to the sample whatever the page's own timers do.
//
// Time: machine time in timer cycles; the sound in samples of 48 kHz counted from each
// run's first. Pure and single-threaded: the page's one thread.
#include <cstdint>
#include <optional>
#include <span>

#include "machine/audio/speaker_timeline.hpp"
#include "machine/audio/stream_runs.hpp"
#include "machine/host/host_machine.hpp"
#include "machine/speaker.hpp"

namespace psr::web {

// Where the samples go: the page's audio player.
class SoundSink {
 public:
  // A run starts: its sample 0 is drawn for machine instant `anchor`.
  virtual void run_starts(Cycles anchor) = 0;
  // Samples of the run in progress from sample `first` on, over what was given before.
  virtual void samples(std::uint64_t first, std::span<const float> samples) = 0;
  // The run is over: nothing given for later than now is to be heard.
  virtual void run_ends() = 0;

 protected:
  ~SoundSink() = default;
};

class WebSpeaker final : public HostSpeaker {
 public:
  WebSpeaker(SoundSink& sink, const HostClock& clock) : sink_(sink), clock_(clock) {}

  void change(Cycles at, std::uint16_t divisor) override;
  void withdraw_from(Cycles from) override;
  // look() at the clock's present.
  void tell() override { next_look_ = look(clock_.now()); }
  // When the run in progress is to be looked at again, as the last look answered.
  std::optional<Cycles> next_look() const { return next_look_; }

  // Hands the sink what the changes told so far make of the sound from `now` on. Answers
  // when to look again though nothing more is told: while a run plays, in time to write
  // ahead; nothing otherwise.
  std::optional<Cycles> look(Cycles now);

 private:
  SoundSink& sink_;
  const HostClock& clock_;
  std::optional<Cycles> next_look_;
  SpeakerTimeline timeline_;
  StreamRuns runs_;
  std::uint64_t written_end_ = 0;  // the end of what the run has written, in its samples
};

}  // namespace psr::web
