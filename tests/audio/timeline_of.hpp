#pragma once
// A speaker timeline written out change by change, for the audio tests.
#include <initializer_list>

#include "machine/audio/speaker_timeline.hpp"

namespace psr {

inline SpeakerTimeline timeline_of(std::initializer_list<SpeakerChange> changes) {
  SpeakerTimeline timeline;
  for (const SpeakerChange& change : changes) timeline.add(change);
  return timeline;
}

}  // namespace psr
