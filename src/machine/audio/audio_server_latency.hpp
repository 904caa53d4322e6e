#pragma once
// How much sound the audio server holds ahead of what it plays. SDL asks PulseAudio (and
// PipeWire through it) for a buffer of one callback's length, so that the stream runs dry
// whenever the callback's thread is a little late, as on a busy machine: a gap in the
// middle of a note. The server's own client library takes a longer buffer from the
// environment; the output asks for kServerBufferMs there, unless the user chose a value.
//
// Process-wide: called at the start of main(), before any thread and any library.
namespace psr {

inline constexpr int kServerBufferMs = 60;

void ask_the_audio_server_for_a_steady_stream();

}  // namespace psr
