#pragma once
// The tone output through an audio server that speaks the PulseAudio protocol (PulseAudio,
// and PipeWire's pulse server), which lets a client write ahead of what is played and write
// again over what it queued and the server has not yet played.
//
// While a tune plays, the sound is written ahead of its instant as far as the timeline
// knows it, up to kAhead, so the server holds hundreds of milliseconds and a late thread
// costs nothing. A change told late (a later store, a reset, the end) is written over what
// was written from its instant on (AheadWriter). Between tunes the stream is empty, so
// nothing is held back: a new tune is written where the server reads and heard from its
// next period, sample 0 of the run drawn for now. The anchor between machine time and the
// stream moves only there, while nothing sounds. The server stops the
// stream where it runs empty, so that a game waiting for a key sleeps; a stream left empty
// for half a minute is corked, so that the server and its sink may sleep too.
//
// The connection follows ServerLink's rules: made when the output starts, given up after a
// stall, made again after a back-off. Nothing here blocks: the client library's own loop is
// run on this thread, and its descriptors polled beside the output's wake signal.
#include "machine/audio/output_shared.hpp"
#include "machine/audio/pulse_library.hpp"

namespace psr {

enum class PulseEnd : std::uint8_t {
  Quit,      // the output was stopped
  NoServer,  // no server answered the first connection: another way is to be tried
};

// Runs on the output's own thread until the output stops, or until the very first
// connection fails.
PulseEnd run_pulse_output(OutputShared& shared, const PulseLibrary& library);

}  // namespace psr
