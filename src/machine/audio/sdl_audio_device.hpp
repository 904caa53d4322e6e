#pragma once
// SdlAudioDevice: the machine's audio output device, through SDL2's audio subsystem. This
// is the only place that opens, runs and closes SDL's audio (sdl_settings.cpp sets the
// hints it is opened under; the window speaks to SDL's video on its own).
//
// The device plays 48 kHz mono 32-bit float samples that a render function supplies, on
// SDL's own audio thread, a buffer at a time. SDL is kept quiet: its log goes nowhere and
// it installs no signal handlers. The driver is SDL's choice, which honours
// SDL_AUDIODRIVER; its "dummy" driver, which has no clock of its own, counts as no device.
//
// Threads: open() blocks (a sound server may be slow to answer), so it is called off the
// program's thread. The render function runs on SDL's audio thread. The other members are
// called from one thread, the same for every device: SDL's table of open devices is not
// guarded.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace psr {

class WakeSignal;

class SdlAudioDevice {
 public:
  // Fills `frames` samples. Must not block, lock or allocate.
  using RenderFunction = void (*)(void* context, float* samples, std::size_t frames) noexcept;

  // Brings up SDL's audio and opens the default output, paused, with buffers of
  // `buffer_frames`; nothing when no real output can be had.
  static std::unique_ptr<SdlAudioDevice> open(RenderFunction render, void* context,
                                              std::size_t buffer_frames);
  // Closes the device (SDL's audio thread has stopped when this returns) and lets go of
  // SDL's audio.
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Starts the render calls.
  void resume();
  // Stops them; once this returns no render call runs.
  void pause();
  // Stops the render calls for good without waiting for the device: for a device that has
  // stopped answering, whose closing could hang, since SDL's close waits for its thread and
  // that thread may be stuck writing to the device. From then on the device plays silence,
  // and the first time SDL's thread calls it again it sets came_back() and notifies
  // `came_back`: the thread is in its loop again, and a close waits only for the buffer it
  // writes and SDL's drain. Until then the device is kept; it may be destroyed once it came
  // back, and is otherwise let go of by leave().
  void give_up(WakeSignal& came_back);
  bool came_back() const { return role_.load(std::memory_order_acquire) == Role::CameBack; }
  // For the output's end: a device given up is closed if it came back, and otherwise left
  // to SDL for good, silent and telling no one, since its thread may stay stuck for ever.
  static void leave(std::unique_ptr<SdlAudioDevice> device);
  // SDL reports that the device has gone away (unplugged, server gone).
  bool lost() const;

  // Frees what SDL keeps for the calling thread (its error text); called by a thread of
  // ours that has used SDL, before it ends.
  static void end_of_thread();

 private:
  SdlAudioDevice(std::uint32_t id, RenderFunction render, void* context);
  static void on_audio(void* self, std::uint8_t* stream, int length_bytes);

  enum class Role : std::uint8_t { Plays, GivenUp, CameBack, Left };

  std::uint32_t id_;
  RenderFunction render_;
  void* context_;
  // Changed only under SDL's device lock, which SDL holds around each callback: the role a
  // callback sees holds until it returns. The lock is not held while SDL's thread writes to
  // the device, so taking it never waits for a device that hangs.
  std::atomic<Role> role_{Role::Plays};
  WakeSignal* came_back_signal_ = nullptr;
};

}  // namespace psr
