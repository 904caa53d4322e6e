#pragma once
// The tone output through SDL's audio device, for a machine whose audio server does not
// speak the PulseAudio protocol (ALSA alone), and for SDL's own drivers when SDL_AUDIODRIVER
// names one (the disk driver records what is played).
//
// SDL pulls the sound a buffer at a time, so it can only be drawn a fixed lag behind the
// clock (kRenderLag): a buffer (20 ms) is drawn at once, and the changes told latest (a
// tune's first note, 1.7 ms ahead) may come 10 ms late. The stream is moved back in step
// only while the output is off, so every note keeps its length.
//
// The device is open only while the speaker has something to do and for the linger after:
// an open device wakes the process about 50 times a second even while it plays nothing. A
// run that starts while the device is still opening is heard whole once it opens, when it
// opens within kOpenBound. A device that stopped calling back, or that SDL reports gone, is
// given up at the next run and a new one opened; the one given up is closed as soon as SDL's
// thread for it runs again, which it tells without a timer. A failed open is tried again
// after a back-off.
#include "machine/audio/output_shared.hpp"

namespace psr {

inline constexpr Cycles kRenderLag = kCyclesPerSecond * 30 / 1000;

// Runs on the output's own thread until the output stops.
void run_sdl_output(OutputShared& shared);

}  // namespace psr
