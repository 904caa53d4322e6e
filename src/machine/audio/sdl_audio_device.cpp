#include "machine/audio/sdl_audio_device.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "machine/audio/audio_units.hpp"
#include "machine/audio/sdl_settings.hpp"
#include "machine/audio/wake_signal.hpp"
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

void SdlAudioDevice::give_up(WakeSignal& came_back) {
  // Not paused: a paused device's thread goes on writing silence, but no longer calls back,
  // and its coming back would go unseen.
  sdl().LockAudioDevice(id_);
  came_back_signal_ = &came_back;
  role_.store(Role::GivenUp, std::memory_order_release);
  sdl().UnlockAudioDevice(id_);
}

void SdlAudioDevice::leave(std::unique_ptr<SdlAudioDevice> device) {
  sdl().LockAudioDevice(device->id_);
  const bool back = device->came_back();
  // The wake-up dies with the output's thread; a device that comes back later stays silent.
  if (!back) device->role_.store(Role::Left, std::memory_order_release);
  sdl().UnlockAudioDevice(device->id_);
  if (back) return;
  // SDL's callback still points at it, for as long as the process lives.
  device.release();
}

void SdlAudioDevice::end_of_thread() {
  if (const SdlLibrary* library = SdlLibrary::loaded()) library->TLSCleanup();
}

bool SdlAudioDevice::lost() const {
  return sdl().GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED;
}

void SdlAudioDevice::on_audio(void* self, std::uint8_t* stream, int length_bytes) {
  auto& device = *static_cast<SdlAudioDevice*>(self);
  float* const samples = static_cast<float*>(static_cast<void*>(stream));
  const std::size_t frames = static_cast<std::size_t>(length_bytes) / sizeof(float);
  switch (device.role_.load(std::memory_order_acquire)) {
    case Role::Plays:
      device.render_(device.context_, samples, frames);
      return;
    case Role::GivenUp:
      device.role_.store(Role::CameBack, std::memory_order_release);
      device.came_back_signal_->notify();
      break;
    case Role::CameBack:
    case Role::Left:
      break;
  }
  std::fill_n(samples, frames, 0.0f);
}

}  // namespace psr
