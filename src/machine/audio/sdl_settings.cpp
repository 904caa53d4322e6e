#include "machine/audio/sdl_settings.hpp"

#include <SDL.h>

#include <cstring>

#include "machine/sdl/sdl_library.hpp"

namespace psr {
namespace {

void discard_log(void*, int, SDL_LogPriority, const char*) {}

void set_hint(const char* name, const char* value) {
  const char* current = sdl().GetHint(name);
  if (current == nullptr || std::strcmp(current, value) != 0) sdl().SetHint(name, value);
}

}  // namespace

void apply_sdl_settings() {
  // Nothing SDL has to say may reach the game's screen.
  SDL_LogOutputFunction function = nullptr;
  void* data = nullptr;
  sdl().LogGetOutputFunction(&function, &data);
  if (function != &discard_log) sdl().LogSetOutputFunction(&discard_log, nullptr);
  // Signals keep their own meaning: SDL would turn SIGINT and SIGTERM into a quit event.
  set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  set_hint(SDL_HINT_APP_NAME, "Paper Scissors Rock");
  set_hint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Music");
}

}  // namespace psr
