#include "machine/audio/sdl_audio_device.hpp"

#include <SDL.h>

#include <cstring>

#include "machine/audio/audio_units.hpp"
#include "machine/audio/sdl_settings.hpp"
#include "machine/sdl/sdl_library.hpp"

namespace psr {
namespace {

// Only SDL's audio: the window may be using its video on another thread, and SDL's own
// ending is not safe beside that. What SDL keeps beyond (its hints) is a few bytes.
void release_audio() {
  sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(RenderFunction render, void* context,
                                                     std::size_t buffer_frames) {
  if (SdlLibrary::load() == nullptr) return nullptr;
  apply_sdl_settings();
  if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  const char* driver = sdl().GetCurrentAudioDriver();
  if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
    release_audio();
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(0, render, context));
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(kSampleRateHz);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = static_cast<Uint16>(buffer_frames);
  wanted.callback = &SdlAudioDevice::on_audio;
  wanted.userdata = device.get();
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to whatever the hardware wants behind the callback.
  const SDL_AudioDeviceID id = sdl().OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (id == 0) {
    release_audio();
    return nullptr;
  }
  device->id_ = id;
  return device;
}

SdlAudioDevice::SdlAudioDevice(std::uint32_t id, RenderFunction render, void* context)
    : id_(id), render_(render), context_(context) {}

SdlAudioDevice::~SdlAudioDevice() {
  if (id_ == 0) return;
  sdl().CloseAudioDevice(id_);
  release_audio();
}

void SdlAudioDevice::resume() {
  sdl().PauseAudioDevice(id_, 0);
}

void SdlAudioDevice::pause() {
  // SDL checks the pause flag under the lock it holds around each callback.
  sdl().PauseAudioDevice(id_, 1);
}

void SdlAudioDevice::abandon() {
  // SDL checks the pause flag under the lock it holds around each callback, so once this
  // returns no render call can follow.
  sdl().PauseAudioDevice(id_, 1);
  id_ = 0;
}

void SdlAudioDevice::end_of_thread() {
  if (const SdlLibrary* library = SdlLibrary::loaded()) library->TLSCleanup();
}

bool SdlAudioDevice::lost() const {
  return sdl().GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED;
}

void SdlAudioDevice::on_audio(void* self, std::uint8_t* stream, int length_bytes) {
  const auto& device = *static_cast<const SdlAudioDevice*>(self);
  device.render_(device.context_, static_cast<float*>(static_cast<void*>(stream)),
                 static_cast<std::size_t>(length_bytes) / sizeof(float));
}

}  // namespace psr
