#include "machine/audio/sdl_output.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "machine/audio/audio_units.hpp"
#include "machine/audio/sdl_audio_device.hpp"
#include "machine/audio/server_link.hpp"
#include "machine/audio/timeline_renderer.hpp"
#include "machine/sdl/sdl_library.hpp"

namespace psr {
namespace {

using posix::kNsPerMs;

// 20 ms buffers. SDL's disk and dummy drivers pace themselves in whole milliseconds per
// buffer, which this is.
constexpr std::size_t kBufferFrames = 960;
constexpr Cycles kBufferCycles = kCyclesPerSecond * kBufferFrames / kSampleRateHz;
constexpr Cycles kOpenBound = kCyclesPerSecond * 3 / 2;
// The stream follows the clock within this; past it, it is moved back in step where that
// changes nothing that is heard (while the output is off, between tunes), or at once when
// it fell this far behind. A device whose clock runs slow (SDL's disk driver, by 3 %)
// makes a tune's notes sound later and later, each still exactly as long.
constexpr Cycles kDriftTolerance = kCyclesPerSecond / 100;
constexpr Cycles kLongestLag = 2 * kCyclesPerSecond;
// How often a device whose linger is over looks again whether its stream, which trails
// the clock, has drawn everything.
constexpr std::int64_t kDrawWaitNs = 100 * kNsPerMs;

std::int64_t ns_at(Cycles at) {
  return ns_from_cycles(at).value_or(INT64_MAX);
}

// What the device's callback draws with: the device thread's while no device plays, the
// callback's while one does; SDL's device lock orders the hand-overs.
struct DeviceStream {
  explicit DeviceStream(OutputShared& shared_) : shared(shared_) {}

  static void render(void* self, float* samples, std::size_t frames) noexcept {
    static_cast<DeviceStream*>(self)->draw(std::span(samples, frames));
  }
  void draw(std::span<float> out) noexcept;
  // Whether the speaker has been busy within the linger, or the stream, which trails the
  // clock, has still to draw what it was told.
  bool wanted(std::int64_t now_ns, bool open) const {
    const Cycles busy = shared.busy_until.load(std::memory_order_acquire);
    return ns_at(busy) + shared.linger_ns > now_ns ||
           (open && drawn_to.load(std::memory_order_acquire) < busy);
  }

  OutputShared& shared;
  std::optional<TimelineRenderer> renderer;   // afresh for each device
  std::atomic<std::int64_t> heartbeat_ns{0};  // the callback's last run
  std::atomic<Cycles> drawn_to{0};            // the instant the stream has been drawn to
};

void DeviceStream::draw(std::span<float> out) noexcept {
  const std::int64_t now_ns = shared.clock.ns();
  heartbeat_ns.store(now_ns, std::memory_order_relaxed);
  const Cycles now = cycles_from_ns(now_ns);
  const Cycles due = now > kRenderLag ? now - kRenderLag : 0;
  const SpeakerTimeline& timeline = shared.exchange.latest();
  if (!renderer->anchored()) {
    renderer->anchor(due);
  } else {
    const Cycles at = renderer->next_instant();
    const Cycles drift = at > due ? at - due : due - at;
    const bool out_of_step =
        drift > kDriftTolerance &&
        ((at < due && drift > kLongestLag) ||
         renderer->between_runs(timeline, std::min(at, due), std::max(at, due) + kBufferCycles));
    if (out_of_step) renderer->anchor(due);
  }
  const Cycles earliest = now > kOpenBound ? now - kOpenBound : 0;
  if (const std::optional<Cycles> run = renderer->missed_run(timeline, earliest)) {
    renderer->anchor(*run);
  }
  renderer->render(out, timeline);
  drawn_to.store(renderer->next_instant(), std::memory_order_release);
}

}  // namespace

void run_sdl_output(OutputShared& shared) {
  shared.heard_after.store(kRenderLag + kBufferCycles, std::memory_order_release);
  DeviceStream stream(shared);
  std::unique_ptr<SdlAudioDevice> device;
  // Devices given up whose SDL thread may still be stuck writing to them. Each tells the
  // wake-up when its thread runs again and is closed then: the close waits for the write
  // under way and the two buffers SDL lets drain, some 40 to 60 ms. One that stays stuck
  // stays here. No timer looks at them, so the idle game still sleeps.
  std::vector<std::unique_ptr<SdlAudioDevice>> given_up;
  ServerLink link;
  for (;;) {
    std::optional<std::int64_t> look_at_ns;
    const std::int64_t now_ns = shared.clock.ns();
    if (device) {
      const std::int64_t linger_ends_ns =
          ns_at(shared.busy_until.load(std::memory_order_acquire)) + shared.linger_ns;
      look_at_ns = std::max(linger_ends_ns, now_ns + kDrawWaitNs);
    } else if (stream.wanted(now_ns, false)) {
      look_at_ns = link.deadline_ns();
    }
    shared.wake.wait(look_at_ns ? std::optional(std::max<std::int64_t>(*look_at_ns - now_ns, 0))
                                : std::nullopt);
    if (shared.quit.load(std::memory_order_acquire)) break;

    const std::int64_t ns = shared.clock.ns();
    const bool stalled =
        ns - stream.heartbeat_ns.load(std::memory_order_relaxed) > ServerLink::kStallNs;
    if (device && (device->lost() || stalled)) {
      shared.failures.push(cycles_from_ns(ns),
                           stalled ? "SDL's audio device stopped" : "SDL's audio device was lost",
                           "");
      // One given up before that is still stuck says the trouble goes on: the next device
      // waits for the back-off, so that a device that never comes back costs a device more
      // now and then, not one for every run (SDL has room for sixteen).
      const bool still_stuck =
          std::ranges::any_of(given_up, [](const auto& old) { return !old->came_back(); });
      device->give_up(shared.wake);
      given_up.push_back(std::move(device));
      if (still_stuck) {
        link.failed(ns);
      } else {
        link.closed();
      }
      shared.playing.store(false, std::memory_order_release);
    }
    if (!device && stream.wanted(ns, false) && link.should_connect(ns)) {
      stream.renderer.emplace();
      link.connecting(ns);
      device = SdlAudioDevice::open(&DeviceStream::render, &stream, kBufferFrames);
      if (device) {
        link.connected(ns);
        stream.heartbeat_ns.store(shared.clock.ns(), std::memory_order_relaxed);
        shared.playing.store(true, std::memory_order_release);
        device->resume();
      } else {
        link.failed(shared.clock.ns());
        shared.failures.push(shared.clock.now(), "opening SDL's audio device",
                             SdlLibrary::loaded() != nullptr ? std::string_view(sdl().GetError())
                                                             : SdlLibrary::failure());
      }
    } else if (device && !stream.wanted(ns, true)) {
      shared.playing.store(false, std::memory_order_release);
      device.reset();
      link.closed();
    }
    // Closed after the run's own device is seen to, which the closes would hold back; a
    // stall that ended lets the next run have a device at once.
    if (std::erase_if(given_up, [](const auto& old) { return old->came_back(); }) > 0 && !device &&
        link.state() == ServerLink::State::Down) {
      link.closed();
    }
  }
  // The program is ending and waits for nothing more than the pause: the close, which can
  // take some 40 to 60 ms, runs after, and the process's end may cut it short.
  if (device) device->pause();
  shared.end();
  device.reset();
  for (std::unique_ptr<SdlAudioDevice>& old : given_up) SdlAudioDevice::leave(std::move(old));
  SdlAudioDevice::end_of_thread();
}

}  // namespace psr
