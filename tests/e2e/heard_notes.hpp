#pragma once
// The game's sound as a listener hears it: 48 kHz mono float samples cut into notes, each
// with its start, length and pitch.
#include <cstddef>
#include <vector>

namespace psr::e2e {

inline constexpr double kSampleRateHz = 48'000;
inline constexpr double kToneTickSamples = kSampleRateHz * 2048 / 1'193'180;

struct HeardNote {
  double sound_ticks;   // how long it sounded
  double period_ticks;  // from its start to the next note's start (0 for the last)
  double frequency_hz;  // 0 when too short to tell
};

// Notes are runs of 1 ms windows with sound in them; the pitch comes from the zero
// crossings of a run's middle part.
std::vector<HeardNote> hear(const std::vector<float>& samples);

// The opening tune's notes: divisor of the timer's 1,193,180 Hz, ticks sounding, ticks to
// the next note (0: the last).
struct WantedNote {
  double divisor, sound_ticks, period_ticks;
};
inline constexpr WantedNote kOpeningTuneNotes[] = {
    {1129, 127, 145}, {847, 127, 145}, {677, 127, 145},
    {564, 190, 217},  {677, 127, 145}, {564, 255, 0},
};

}  // namespace psr::e2e
