#include "machine/audio/audio_server_latency.hpp"

#include <cstdlib>
#include <string>

namespace psr {

void ask_the_audio_server_for_a_steady_stream() {
  // Not overwritten: it is also how a user tunes the audio of every program.
  setenv("PULSE_LATENCY_MSEC", std::to_string(kServerBufferMs).c_str(), 0);
}

}  // namespace psr
