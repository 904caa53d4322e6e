#pragma once
// play_tune: reads one tune in the music notation and queues one tone event per note or
// rest, in the order written. In foreground mode it returns when the music has nearly
// sounded (the last tone has at most 10 ticks left), in background mode as soon as the
// last event is stored. Settings changed by the tune stay for the tunes after it.
//
// Notation (letters in either case; blanks are space, tab and line feed):
//   , ;         separators                <  >     octave down / up, kept within 0-6
//   A-G         a note: then # or + (sharp) or - (flat), a length 1-64, dots
//   L n         note length 1-64          O n      octave 0-6
//   N n         note 0-84 by number (0 a rest, 1 the lowest C), then dots
//   P           a rest: then a length, dots
//   T n         tempo 32-255 quarter notes a minute
//   MF MB       foreground / background   MN ML MS normal / legato / staccato
//   X ref       reads the registered text that the 5-byte reference names
// A number is a run of digits worth at most 65535, or "=" and a 5-byte value reference
// (see MusicReferences).
//
// A bad tune raises error 5 at the command that is wrong: that command changes nothing,
// the events queued before it keep sounding, and no foreground wait takes place.
// Program's thread only.
#include <string_view>

#include "music/music_state.hpp"
#include "music/tone_sink.hpp"

namespace psr {

// Texts may be read inside one another through "X" to this depth; deeper is error 5, so
// a text that reads itself ends.
inline constexpr std::uint16_t kMaxNestingDepth = 16;

void play_tune(std::string_view tune, MusicState& music, ToneSink& tones);

}  // namespace psr
