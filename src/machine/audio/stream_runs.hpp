#pragma once
// StreamRuns: when the stream to the audio server plays, what is written to it, and when it
// is emptied and corked; the rules of pulse_output.hpp as a plain state machine, given the
// timeline and the time, answering what to do. Nothing here reads a clock or speaks to the
// server.
//
// - A run starts when the timeline shows the speaker on from now (or from a moment ago:
//   a run told while the stream could not play it is played whole, late, when it began
//   within kLateRunBound). Sample 0 of the run is drawn for now, or for the run's start
//   when that has passed, and the anchor never moves within the run.
// - While a run plays, the stream is written ahead to kAhead, topped up once less than
//   kTopUpBelow is left, and written over where the timeline changed (AheadWriter).
// - A run ends kRunEndsAfter after the output went off: what is queued then is silence,
//   and is dropped, so that none of it stands in front of the next tune.
// - Between runs the stream stands empty, and kCorkAfterNs after the stream opened or a
//   run ended it is corked; a run is written where the server reads (the stream uncorked
//   first when it was corked).
//
// Time: machine time in timer cycles for the sound, the same clock in nanoseconds for the
// stream's own rules. Single-threaded: owned by the thread that speaks to the server.
#include <cstdint>
#include <optional>

#include "machine/audio/ahead_writer.hpp"
#include "machine/audio/speaker_timeline.hpp"

namespace psr {

class StreamRuns {
 public:
  // How far ahead of the clock a tune is written. A thread of ordinary priority on a busy
  // machine is seldom late by more than a few hundred milliseconds; the server holds this.
  static constexpr Cycles kAhead = kCyclesPerSecond;
  // Topped up at every look, half a second at a time: what is left at a look is never less
  // than kAhead less one look's interval, which still outlasts a late thread.
  static constexpr Cycles kTopUpBelow = kAhead * 3 / 4;
  // How often a playing run is looked at: a top-up comes at most this late.
  static constexpr std::int64_t kLookEveryNs = 500'000'000;
  static constexpr Cycles kRunEndsAfter = kCyclesPerSecond / 4;
  // An empty stream that is not corked is written at the server's read position and heard
  // from its next period; after uncorking, PipeWire's pulse server takes some 70 ms more.
  // The game sleeps meanwhile (the server stops an empty stream), but the server does not:
  // it keeps its sink awake and runs it for the stream (PulseAudio some 100 times a second,
  // PipeWire some 800), so a player who has left the game for longer lets it sleep.
  static constexpr std::int64_t kCorkAfterNs = 30'000'000'000;
  static constexpr Cycles kLateRunBound = kCyclesPerSecond * 3 / 2;

  // What to do to the stream, in this order.
  struct Steps {
    std::optional<AheadWriter::Piece> piece;
    bool piece_where_the_server_reads = false;  // a run's first; else over the end of what
                                                // is queued
    bool uncork = false;
    bool drop_queued = false;  // the run has ended: what is queued is dropped
    bool cork = false;
  };

  // A new stream, uncorked and empty.
  void opened(std::int64_t now_ns);
  // The stream is gone: runs before now count as played.
  void closed(Cycles now);

  Steps look(const SpeakerTimeline& timeline, Cycles now, std::int64_t now_ns);
  // Where a run would start now, if the stream could play it.
  std::optional<Cycles> run_wanted(const SpeakerTimeline& timeline, Cycles now) const;

  bool playing() const { return playing_; }
  // When look() is next to be called though nothing was told.
  std::optional<std::int64_t> next_look_ns(std::int64_t now_ns) const;

 private:
  AheadWriter writer_;
  bool playing_ = false;
  bool corked_ = true;
  std::int64_t cork_at_ns_ = 0;
  Cycles played_to_ = 0;  // runs that began before this have been played
};

}  // namespace psr
