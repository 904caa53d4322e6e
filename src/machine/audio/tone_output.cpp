#include "machine/audio/tone_output.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "machine/audio/audio_thread.hpp"
#include "machine/audio/sdl_audio_device.hpp"
#include "machine/audio/timeline_renderer.hpp"

namespace psr {
namespace {

using posix::cycles_from_ns;
using posix::kNsPerSecond;

// 20 ms buffers, the audio server holding three of them (audio_server_latency.hpp). SDL's
// disk and dummy drivers pace themselves in whole milliseconds per buffer, which this is.
constexpr std::size_t kBufferFrames = 960;
constexpr Cycles kBufferCycles = kCyclesPerSecond * kBufferFrames / kSampleRateHz;
constexpr Cycles kOpenBoundCycles =
    kCyclesPerSecond * static_cast<Cycles>(ToneOutput::kOpenBound.count()) / 1000;
// A device whose callback has not run for this long has stopped. An audio server may take
// a second's sound at once and then ask for nothing until it has played it (PulseAudio's
// null sink does, until it takes the stream's latency), so less would give up a device
// that works.
constexpr std::int64_t kStallNs = 2'000'000'000;
// After a failed open, the next waits this long, doubling up to the longest.
constexpr std::int64_t kFirstRetryNs = 2 * kNsPerSecond;
constexpr std::int64_t kLongestRetryNs = 60 * kNsPerSecond;
// The stream follows the clock within this; past it, it is moved back in step where that
// changes nothing that is heard (while the output is off, between tunes), or at once when
// it fell this far behind. A device whose clock runs slow (SDL's disk driver, by 3 %)
// makes a tune's notes sound later and later, each still exactly as long.
constexpr Cycles kDriftTolerance = kCyclesPerSecond / 100;
constexpr Cycles kLongestLag = 2 * kCyclesPerSecond;
// What of the past the timeline keeps for a stream that trails the clock.
constexpr Cycles kHistory = 3 * kCyclesPerSecond;
// How often a device whose linger is over looks again whether its stream, which trails
// the clock, has drawn everything.
constexpr std::int64_t kDrawWaitNs = 100'000'000;
// How long stop() waits at most for the last sound to be heard.
constexpr std::int64_t kLongestPlayOutNs = 200'000'000;
// How long stop() gives the device thread to end before leaving it.
constexpr auto kThreadEndWait = std::chrono::milliseconds(10);

std::int64_t ns_of(std::chrono::milliseconds ms) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(ms).count();
}

std::int64_t ns_at(Cycles at) {
  return posix::ns_from_cycles(at).value_or(INT64_MAX);
}

}  // namespace

// What the program's thread, the device thread and the audio callback share; kept alive
// by the device thread for as long as it runs, since it may outlive the output when the
// audio system hangs.
//
// - exchange: the program's thread publishes, the renderer's owner takes.
// - renderer: the device thread's while no device plays, the audio callback's while one
//   does; SDL's device lock orders the hand-overs.
// - The atomics are written by one side and read by the others.
// - The rest is under the mutex.
struct ToneOutput::Shared {
  Shared(posix::MonotonicClock clock_, std::int64_t linger_ns_)
      : clock(clock_), linger_ns(linger_ns_) {}

  static void render(void* self, float* samples, std::size_t frames) noexcept {
    static_cast<Shared*>(self)->render_device(std::span(samples, frames));
  }
  void render_device(std::span<float> out) noexcept;
  // Whether the speaker has been busy within the linger, or the stream, which may trail
  // the clock, has still to draw what it was told.
  bool wanted(std::int64_t now_ns) const {
    const Cycles busy = busy_until.load(std::memory_order_acquire);
    return ns_at(busy) + linger_ns > now_ns || (playing.load(std::memory_order_acquire) &&
                                                drawn_to.load(std::memory_order_acquire) < busy);
  }

  const posix::MonotonicClock clock;
  const std::int64_t linger_ns;
  TimelineExchange exchange;
  std::optional<TimelineRenderer> renderer;   // afresh for each device
  std::atomic<Cycles> busy_until{0};          // the instant of the last change told
  std::atomic<std::int64_t> heartbeat_ns{0};  // the callback's last run
  std::atomic<Cycles> drawn_to{0};            // the instant the stream has been drawn to
  std::atomic<bool> playing{false};

  std::mutex mutex;
  std::condition_variable changed;
  bool run_asked = false;
  bool quit = false;
  bool ended = false;
};

void ToneOutput::Shared::render_device(std::span<float> out) noexcept {
  const std::int64_t now_ns = clock.ns();
  heartbeat_ns.store(now_ns, std::memory_order_relaxed);
  const Cycles now = cycles_from_ns(now_ns);
  const Cycles due = now > kRenderLag ? now - kRenderLag : 0;
  const SpeakerTimeline& timeline = exchange.latest();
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
  const Cycles earliest = now > kOpenBoundCycles ? now - kOpenBoundCycles : 0;
  if (const std::optional<Cycles> run = renderer->missed_run(timeline, earliest)) {
    renderer->anchor(*run);
  }
  renderer->render(out, timeline);
  drawn_to.store(renderer->next_instant(), std::memory_order_release);
}

ToneOutput::ToneOutput(posix::MonotonicClock clock, std::chrono::milliseconds device_linger)
    : clock_(clock), shared_(std::make_shared<Shared>(clock, ns_of(device_linger))) {}

ToneOutput::~ToneOutput() {
  stop();
}

void ToneOutput::start() {
  if (started_) return;
  started_ = true;
  shared_->busy_until.store(clock_.now(), std::memory_order_release);
  shared_->run_asked = true;
  start_audio_thread("psr-audio", [shared = shared_] { run_device_thread(shared); }).detach();
}

void ToneOutput::stop() {
  if (!started_) return;
  started_ = false;
  // The last sound that is still on its way to the speaker.
  Cycles sound_ends = 0;
  std::uint16_t before = timeline_.base_divisor;
  for (const SpeakerChange& change : timeline_.kept()) {
    if (before >= SquareWaveSynth::kMinAudibleDivisor) sound_ends = change.at;
    before = change.divisor;
  }
  const Cycles drawn_to = shared_->drawn_to.load(std::memory_order_acquire);
  if (shared_->playing.load(std::memory_order_acquire) && sound_ends + kBufferCycles > drawn_to) {
    // The stream runs as fast as the clock: it reaches the end of the sound, and the
    // device plays its last buffer, in this much time.
    const std::int64_t wait_ns =
        std::min(ns_at(sound_ends + kBufferCycles - drawn_to), kLongestPlayOutNs);
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
  }
  timeline_.withdraw_from(0);
  timeline_.base_divisor = kSpeakerOff;
  publish();
  std::unique_lock lock(shared_->mutex);
  shared_->quit = true;
  shared_->changed.notify_all();
  // An idle thread ends at once; one inside the audio system is left to end by itself.
  shared_->changed.wait_for(lock, kThreadEndWait, [&] { return shared_->ended; });
}

bool ToneOutput::device_playing() const {
  return shared_->playing.load(std::memory_order_acquire);
}

void ToneOutput::change(Cycles at, std::uint16_t divisor) {
  const Cycles now = clock_.now();
  // Nothing told was still to come: a new run, and the device thread sees to the device.
  const bool new_run = timeline_.count == 0 || timeline_.changes[timeline_.count - 1].at < now;
  timeline_.add({at, divisor});
  publish();
  if (!new_run || !started_) return;
  const std::lock_guard lock(shared_->mutex);
  shared_->run_asked = true;
  shared_->changed.notify_all();
}

void ToneOutput::withdraw_from(Cycles from) {
  timeline_.withdraw_from(from);
  publish();
}

void ToneOutput::publish() {
  const Cycles now = clock_.now();
  if (now > kHistory) timeline_.forget_before(now - kHistory);
  SpeakerTimeline& slot = shared_->exchange.back();
  slot.base_divisor = timeline_.base_divisor;
  slot.count = timeline_.count;
  std::copy_n(timeline_.changes.begin(), timeline_.count, slot.changes.begin());
  shared_->exchange.publish();
  if (timeline_.count > 0) {
    shared_->busy_until.store(timeline_.changes[timeline_.count - 1].at, std::memory_order_release);
  }
}

// Opens the device when a run wants it (after the back-off of a failed open), gives up a
// device that stalled or went away when it next looks (a new run, the linger's end), and
// closes it after its linger.
void ToneOutput::run_device_thread(const std::shared_ptr<Shared>& shared) {
  std::unique_ptr<SdlAudioDevice> device;
  std::int64_t retry_at_ns = 0;
  std::int64_t retry_ns = kFirstRetryNs;
  std::unique_lock lock(shared->mutex);
  for (;;) {
    std::optional<std::int64_t> look_at_ns;
    const std::int64_t now_ns = shared->clock.ns();
    if (device) {
      const std::int64_t linger_ends_ns =
          ns_at(shared->busy_until.load(std::memory_order_acquire)) + shared->linger_ns;
      look_at_ns = std::max(linger_ends_ns, now_ns + kDrawWaitNs);
    } else if (shared->wanted(now_ns)) {
      look_at_ns = retry_at_ns;
    }
    const auto asked = [&] { return shared->quit || shared->run_asked; };
    if (look_at_ns) {
      const auto wait = std::chrono::nanoseconds(std::max<std::int64_t>(*look_at_ns - now_ns, 0));
      shared->changed.wait_for(lock, wait, asked);
    } else {
      shared->changed.wait(lock, asked);
    }
    if (shared->quit) break;
    shared->run_asked = false;
    lock.unlock();

    const std::int64_t ns = shared->clock.ns();
    const bool stalled = ns - shared->heartbeat_ns.load(std::memory_order_relaxed) > kStallNs;
    if (device && (device->lost() || stalled)) {
      // Closing a device that stopped answering could hang: it is left as it is.
      device->abandon();
      device.reset();
      shared->playing.store(false, std::memory_order_release);
    }
    if (!device && shared->wanted(ns) && ns >= retry_at_ns) {
      shared->renderer.emplace();
      device = SdlAudioDevice::open(&Shared::render, shared.get(), kBufferFrames);
      if (device) {
        retry_ns = kFirstRetryNs;
        shared->heartbeat_ns.store(shared->clock.ns(), std::memory_order_relaxed);
        shared->playing.store(true, std::memory_order_release);
        device->resume();
      } else {
        retry_at_ns = shared->clock.ns() + retry_ns;
        retry_ns = std::min(2 * retry_ns, kLongestRetryNs);
      }
    } else if (device && !shared->wanted(ns)) {
      shared->playing.store(false, std::memory_order_release);
      device.reset();
    }
    lock.lock();
  }
  // The program is ending and waits for nothing more than the pause: the close, which can
  // take as long as a buffer, runs after, and the process's end may cut it short.
  if (device) {
    device->pause();
    shared->playing.store(false, std::memory_order_release);
  }
  shared->ended = true;
  shared->changed.notify_all();
  lock.unlock();
  device.reset();
  SdlAudioDevice::end_of_thread();
}

}  // namespace psr
