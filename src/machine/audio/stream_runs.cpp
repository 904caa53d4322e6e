/*
 * Turns the timeline and the clock into steps for the stream, which is empty, playing a run, or
 * corked. One look() can start a run, top it up and end it. The search for the next run begins no
 * earlier than played_to_, where the last one stopped.
 */
#include "machine/audio/stream_runs.hpp"

#include <algorithm>

namespace psr {

void StreamRuns::opened(std::int64_t now_ns) {
  playing_ = false;
  corked_ = false;
  cork_at_ns_ = now_ns + kCorkAfterNs;
}

void StreamRuns::closed(Cycles now) {
  if (playing_) played_to_ = now;
  playing_ = false;
  corked_ = true;
}

std::optional<Cycles> StreamRuns::run_wanted(const SpeakerTimeline& timeline, Cycles now) const {
  // The later bound wins: with the last run played to 9 s and now at 10 s, the search starts at 9
  // s, not 8.5 s.
  const Cycles earliest = std::max(played_to_, now > kLateRunBound ? now - kLateRunBound : 0);
  const std::optional<Cycles> start = timeline.on_from(earliest);
  if (!start || *start > now + kAhead) return std::nullopt;
  return start;
}

StreamRuns::Steps StreamRuns::look(const SpeakerTimeline& timeline, Cycles now,
                                   std::int64_t now_ns) {
  Steps steps;
  const bool starting = !playing_;
  if (starting) {
    const std::optional<Cycles> start = run_wanted(timeline, now);
    if (!start) {
      if (!corked_ && now_ns >= cork_at_ns_) steps.cork = corked_ = true;
      return steps;
    }
    // A start still ahead is anchored at now; one already past is anchored at its own instant.
    writer_.begin(std::min(*start, now));
    playing_ = true;
    // Where the server reads, whether corked or not: a stream that ran dry has been read
    // past the end of what was written, and a write there would fall into the past.
    steps.piece_where_the_server_reads = true;
    steps.uncork = corked_;
    corked_ = false;
  }
  // Half a second after a full write 0.5 s is left, below 0.75 s, so the end moves to now + 1 s;
  // otherwise it stays.
  const Cycles until =
      starting || writer_.written_to() < now + kTopUpBelow ? now + kAhead : writer_.written_to();
  steps.piece = writer_.update(timeline, writer_.sample_of(now), until);
  const Cycles off_since = timeline.count > 0 ? timeline.changes[timeline.count - 1].at : 0;
  if (writer_.finished(timeline) && now >= off_since + kRunEndsAfter) {
    steps.drop_queued = true;
    playing_ = false;
    played_to_ = now;
    cork_at_ns_ = now_ns + kCorkAfterNs;
  }
  return steps;
}

std::optional<std::int64_t> StreamRuns::next_look_ns(std::int64_t now_ns) const {
  if (playing_) return now_ns + kLookEveryNs;
  if (!corked_) return cork_at_ns_;
  return std::nullopt;
}

}  // namespace psr
