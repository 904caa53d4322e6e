#pragma once
// MusicState: the settings of the music notation, one instance for the whole run. A
// tune sets only what it names; everything else carries over from the tunes before it.
// Durations are in tone ticks (2048 / 1,193,180 s). Used on the program's thread only.
#include <cstdint>

#include "music/music_references.hpp"

namespace psr {

// How much of each note is silent at its end.
enum class Articulation : std::uint8_t {
  Normal,    // the last 1/8
  Staccato,  // the last 1/2
  Legato,    // none
};

// 139825 tone ticks are 240 s (240 x 1,193,180 / 2048, truncated): a whole note at a
// tempo of one quarter note a minute.
inline constexpr std::uint32_t kWholeNoteTicksAtOneBeat = 139825;

struct MusicState {
  std::uint16_t octave = 4;          // 0 to 6
  std::uint16_t note_length = 4;     // 1 to 64: a note lasts 1/note_length of a whole note
  std::uint16_t whole_ticks = 1165;  // tempo 120: 139825 / 120
  Articulation articulation = Articulation::Normal;
  bool foreground = true;           // play_tune waits for the music to have nearly sounded
  std::uint16_t nesting_depth = 0;  // "X" texts being read; 0 between tunes

  MusicReferences references;
};

}  // namespace psr
