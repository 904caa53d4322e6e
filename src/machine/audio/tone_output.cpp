#include "machine/audio/tone_output.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "machine/audio/audio_thread.hpp"
#include "machine/audio/sdl_audio_device.hpp"
#include "machine/audio/silent_tick_source.hpp"
#include "machine/audio/square_wave_synth.hpp"
#include "machine/audio/tick_schedule.hpp"

namespace psr {
namespace {

// 10 ms buffers. SDL's disk and dummy drivers pace themselves by sleeping a whole number
// of milliseconds per buffer, so 480 frames keep their time where 512 would run fast.
constexpr std::size_t kBufferFrames = 480;
// A device that has not opened by then is given up on; the output stays silent.
constexpr std::int64_t kOpenBoundNs = 1'500'000'000;
// The silent source's batches, and how often a playing device is looked at.
constexpr std::int64_t kBatchNs = 10'000'000;
// A device whose callback has not run for this long (50 buffers) has stopped.
constexpr std::int64_t kStallNs = 500'000'000;
// Ten missed batches: the clock thread itself did not run.
constexpr std::int64_t kWatchGapNs = 10 * kBatchNs;
// The silent source makes up for a late wake, but not for a clock that jumped (the process
// was stopped): past this it goes on from now.
constexpr std::int64_t kMaxCatchUpNs = 1'000'000'000;
constexpr std::uint16_t kSilentDivisor = 36;
// The callback renders in chunks that hold at most 13 ticks, so that a chunk's changes fit
// a fixed array.
constexpr std::size_t kChunkFrames = 1024;
constexpr std::size_t kMaxChanges = 32;

// Whoever holds the token may run ticks. The audio callback only ever tries to take it and
// never waits; the other holders (the program's thread, the clock thread) keep it for
// microseconds, so they simply yield until it is free.
class TickToken {
 public:
  bool try_acquire() noexcept { return !held_.exchange(true, std::memory_order_acquire); }
  void acquire() noexcept {
    while (!try_acquire()) std::this_thread::yield();
  }
  void release() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// Which side runs the ticks of the current run.
enum class Driver : std::uint8_t { Device, Silent };

enum class DeviceState : std::uint8_t {
  Absent,   // never asked for, failed to open, or closed
  Opening,  // the opener thread is at work
  Ready,    // plays; new runs go to it
  Stalled,  // stopped calling back; new runs stay silent unless it comes back
  Lost,     // SDL says it is gone; silent for good
};

// One attempt to open the device, shared with the opener thread, which may outlive the
// output when SDL hangs.
struct OpenAttempt {
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  bool abandoned = false;  // the output has gone; the opener cleans up after itself
  std::unique_ptr<SdlAudioDevice> device;
};

}  // namespace

// Contract of the parts:
// - Program's thread: open, start, stop, on, close.
// - Audio callback (SDL's thread): render_device. Takes no lock, allocates nothing and makes
//   no system call but the wake.
// - Clock thread (SilentTickSource): on_clock, which runs the ticks when no device does and
//   watches the device when it does.
// The run's shared state (handler, driver, segment, divisor, silent origin) changes only
// with the token held; handler_ and driver_ are atomics so that they may also be read
// without it.
struct ToneOutput::Impl final : SilentTickSource::Client {
  Impl(WakeFunction wake, void* wake_context) : wake_(wake), wake_context_(wake_context) {}
  ~Impl() { close(); }

  void open();
  void start(ToneTickHandler& handler);
  void stop();
  bool on() const { return handler_.load(std::memory_order_acquire) != nullptr; }
  void close();

  static void render(void* self, float* samples, std::size_t frames) noexcept {
    static_cast<Impl*>(self)->render_device(samples, frames);
  }
  void render_device(float* samples, std::size_t frames) noexcept;
  bool render_chunk(std::span<float> out) noexcept;

  std::optional<std::int64_t> on_clock(std::int64_t now_ns) noexcept override;
  void watch_device(std::int64_t now_ns) noexcept;
  std::optional<std::int64_t> run_silent_ticks(std::int64_t now_ns) noexcept;
  std::int64_t silent_due_ns(std::uint64_t tick) const {
    return silent_origin_ns_ + tone_tick_offset_ns(tick);
  }
  void call_wake() noexcept {
    if (wake_ != nullptr) wake_(wake_context_);
  }

  const WakeFunction wake_;
  void* const wake_context_;

  // The run.
  TickToken token_;
  std::atomic<ToneTickHandler*> handler_{nullptr};
  std::atomic<Driver> driver_{Driver::Silent};
  std::uint32_t segment_ = 0;               // new with each run and each change of driver
  std::uint16_t divisor_ = kSilentDivisor;  // the handler's last answer
  // Tick 0 of the silent source's schedule: the run's start, or the last tick run before
  // the silent source took the run over.
  std::int64_t silent_origin_ns_ = 0;

  // The device.
  std::atomic<DeviceState> device_state_{DeviceState::Absent};
  std::atomic<SdlAudioDevice*> device_{nullptr};
  std::atomic<std::uint64_t> callbacks_{0};  // the callback's heartbeat
  std::atomic<std::uint64_t> stalled_at_callbacks_{0};
  std::shared_ptr<OpenAttempt> attempt_;
  std::thread opener_;
  std::int64_t open_began_ns_ = 0;
  bool closed_ = false;

  // The audio callback's own.
  SquareWaveSynth synth_;
  ToneTickSchedule schedule_;
  std::uint32_t device_segment_ = 0;
  std::uint16_t device_divisor_ = kSilentDivisor;  // what the synth was last told

  // The clock thread's own.
  std::uint32_t silent_segment_ = 0;
  std::uint64_t silent_next_tick_ = 1;
  std::uint64_t watched_callbacks_ = 0;
  std::int64_t last_callback_ns_ = 0;  // when the callback was last seen to have run
  std::int64_t last_watch_ns_ = 0;

  // Last, so that its thread starts when everything it reaches exists.
  SilentTickSource clock_{*this};
};

void ToneOutput::Impl::open() {
  if (closed_ || attempt_) return;
  attempt_ = std::make_shared<OpenAttempt>();
  open_began_ns_ = SilentTickSource::now_ns();
  device_state_.store(DeviceState::Opening, std::memory_order_release);
  opener_ = start_audio_thread([this, attempt = attempt_, began_ns = open_began_ns_] {
    // Runs last, after the device below may have been closed.
    struct EndOfThread {
      ~EndOfThread() { SdlAudioDevice::end_of_thread(); }
    } end_of_thread;
    std::unique_ptr<SdlAudioDevice> device =
        SdlAudioDevice::open(&Impl::render, this, kBufferFrames);
    const bool in_time = SilentTickSource::now_ns() - began_ns <= kOpenBoundNs;
    std::lock_guard lock(attempt->mutex);
    attempt->done = true;
    attempt->done_cv.notify_all();
    // Once abandoned, `this` may be gone: only the device (still paused, so its callback
    // never ran) is closed, when it goes out of scope.
    if (attempt->abandoned) return;
    if (!device || !in_time) {
      device_state_.store(DeviceState::Absent, std::memory_order_release);
      return;
    }
    attempt->device = std::move(device);
    device_.store(attempt->device.get(), std::memory_order_release);
    device_state_.store(DeviceState::Ready, std::memory_order_release);
    attempt->device->resume();
  });
}

void ToneOutput::Impl::start(ToneTickHandler& handler) {
  if (closed_) return;
  // A device that stopped answering and has called back since is given another chance.
  DeviceState stalled = DeviceState::Stalled;
  if (callbacks_.load(std::memory_order_relaxed) !=
      stalled_at_callbacks_.load(std::memory_order_relaxed)) {
    device_state_.compare_exchange_strong(stalled, DeviceState::Ready);
  }
  token_.acquire();
  if (handler_.load(std::memory_order_relaxed) != nullptr) {
    token_.release();
    return;
  }
  const bool device = device_state_.load(std::memory_order_acquire) == DeviceState::Ready;
  driver_.store(device ? Driver::Device : Driver::Silent, std::memory_order_relaxed);
  ++segment_;
  divisor_ = kSilentDivisor;
  silent_origin_ns_ = SilentTickSource::now_ns();
  handler_.store(&handler, std::memory_order_release);
  token_.release();
  clock_.arm();
}

void ToneOutput::Impl::stop() {
  token_.acquire();
  handler_.store(nullptr, std::memory_order_release);
  token_.release();
}

void ToneOutput::Impl::close() {
  if (closed_) return;
  closed_ = true;
  stop();
  clock_.shutdown();
  if (!attempt_) return;
  std::unique_lock lock(attempt_->mutex);
  const auto wait_ns =
      std::max<std::int64_t>(0, open_began_ns_ + kOpenBoundNs - SilentTickSource::now_ns());
  if (!attempt_->done_cv.wait_for(lock, std::chrono::nanoseconds(wait_ns),
                                  [this] { return attempt_->done; })) {
    // SDL is stuck in the open: leave the opener to clean up whenever it returns.
    attempt_->abandoned = true;
    lock.unlock();
    opener_.detach();
    return;
  }
  std::unique_ptr<SdlAudioDevice> device = std::move(attempt_->device);
  lock.unlock();
  opener_.join();
  device_.store(nullptr, std::memory_order_release);
  // Closing a device that stopped answering (and has not come back since) could hang the
  // program's exit.
  if (device && device_state_.load() == DeviceState::Stalled &&
      callbacks_.load(std::memory_order_relaxed) ==
          stalled_at_callbacks_.load(std::memory_order_relaxed)) {
    device->abandon();
  }
  device.reset();
  device_state_.store(DeviceState::Absent, std::memory_order_release);
}

void ToneOutput::Impl::render_device(float* samples, std::size_t frames) noexcept {
  callbacks_.fetch_add(1, std::memory_order_relaxed);
  bool ticked = false;
  while (frames > 0) {
    const std::size_t chunk = std::min(frames, kChunkFrames);
    ticked = render_chunk(std::span(samples, chunk)) || ticked;
    samples += chunk;
    frames -= chunk;
  }
  if (ticked) call_wake();
}

bool ToneOutput::Impl::render_chunk(std::span<float> out) noexcept {
  std::array<SquareWaveSynth::Change, kMaxChanges> changes;
  std::size_t count = 0;
  const std::uint64_t begin = synth_.next_sample();
  const std::uint64_t end = begin + out.size();
  const AudioUnits begin_units = units_of_sample(begin);
  // A tick that should have run in an earlier chunk (the token was busy then) runs late,
  // at the start of this one: the count of ticks stays exact.
  auto tell_synth = [&](AudioUnits at_units, std::uint16_t divisor) {
    divisor = std::max(divisor, kSilentDivisor);
    if (divisor == device_divisor_) return;
    changes[count++] = {std::max(at_units, begin_units), divisor};
    device_divisor_ = divisor;
  };
  bool ticked = false;
  if (token_.try_acquire()) {
    ToneTickHandler* handler = handler_.load(std::memory_order_relaxed);
    if (handler != nullptr && driver_.load(std::memory_order_relaxed) == Driver::Device) {
      if (device_segment_ != segment_) {
        // A new run (first tick one tick from now), or a run taken over from the silent
        // source, whose tone sounds on from here.
        device_segment_ = segment_;
        schedule_ = ToneTickSchedule(begin);
        tell_synth(begin_units, divisor_);
      }
      while (count + 2 <= kMaxChanges && schedule_.next_tick_sample() < end) {
        const ToneTickResult result = handler->on_tone_tick();
        ticked = true;
        divisor_ = result.divisor;
        const AudioUnits tick_units = schedule_.next_tick_units();
        schedule_.advance();
        if (!result.output_on) {
          handler_.store(nullptr, std::memory_order_release);
          tell_synth(tick_units, kSilentDivisor);
          break;
        }
        tell_synth(tick_units, result.divisor);
      }
    } else {
      // The run ended or moved to the silent source: fade out.
      tell_synth(begin_units, kSilentDivisor);
    }
    token_.release();
  }
  synth_.render(out, std::span(changes.data(), count));
  return ticked;
}

std::optional<std::int64_t> ToneOutput::Impl::on_clock(std::int64_t now_ns) noexcept {
  watch_device(now_ns);
  if (handler_.load(std::memory_order_acquire) == nullptr) return std::nullopt;
  if (driver_.load(std::memory_order_relaxed) == Driver::Device) return now_ns + kBatchNs;
  return run_silent_ticks(now_ns);
}

void ToneOutput::Impl::watch_device(std::int64_t now_ns) noexcept {
  const std::uint64_t callbacks = callbacks_.load(std::memory_order_relaxed);
  // Silence is only held against the device over time this thread was watching: after a
  // long sleep (between runs, or the whole process stopped and continued) the device gets
  // a fresh period to show it is alive.
  if (callbacks != watched_callbacks_ || now_ns - last_watch_ns_ > kWatchGapNs) {
    watched_callbacks_ = callbacks;
    last_callback_ns_ = now_ns;
  }
  last_watch_ns_ = now_ns;
  if (handler_.load(std::memory_order_acquire) == nullptr ||
      driver_.load(std::memory_order_relaxed) != Driver::Device) {
    return;
  }
  const SdlAudioDevice* device = device_.load(std::memory_order_acquire);
  const bool lost = device != nullptr && device->lost();
  if (!lost && now_ns - last_callback_ns_ <= kStallNs) return;
  DeviceState ready = DeviceState::Ready;
  stalled_at_callbacks_.store(callbacks, std::memory_order_relaxed);
  device_state_.compare_exchange_strong(ready, lost ? DeviceState::Lost : DeviceState::Stalled);
  token_.acquire();
  if (handler_.load(std::memory_order_relaxed) != nullptr &&
      driver_.load(std::memory_order_relaxed) == Driver::Device) {
    // Go on from the device's last sign of life (or the run's start, if it never showed
    // one); the ticks due since then run at once.
    driver_.store(Driver::Silent, std::memory_order_relaxed);
    ++segment_;
    silent_origin_ns_ = std::max(silent_origin_ns_, last_callback_ns_);
  }
  token_.release();
}

std::optional<std::int64_t> ToneOutput::Impl::run_silent_ticks(std::int64_t now_ns) noexcept {
  token_.acquire();
  ToneTickHandler* handler = handler_.load(std::memory_order_relaxed);
  if (handler == nullptr || driver_.load(std::memory_order_relaxed) != Driver::Silent) {
    token_.release();
    return handler == nullptr ? std::nullopt : std::optional(now_ns + kBatchNs);
  }
  if (silent_segment_ != segment_) {
    silent_segment_ = segment_;
    silent_next_tick_ = 1;
  }
  if (now_ns - silent_due_ns(silent_next_tick_) > kMaxCatchUpNs) {
    silent_origin_ns_ = now_ns - tone_tick_offset_ns(silent_next_tick_);
  }
  bool ticked = false;
  while (handler != nullptr && silent_due_ns(silent_next_tick_) <= now_ns) {
    const ToneTickResult result = handler->on_tone_tick();
    ticked = true;
    divisor_ = result.divisor;
    ++silent_next_tick_;
    if (!result.output_on) {
      handler_.store(nullptr, std::memory_order_release);
      handler = nullptr;
    }
  }
  bool handed_over = false;
  if (handler != nullptr && device_state_.load(std::memory_order_acquire) == DeviceState::Ready) {
    // The device has come up: it takes the run over at its next buffer. Should it fail,
    // the silent source goes on from the last tick it ran.
    driver_.store(Driver::Device, std::memory_order_relaxed);
    ++segment_;
    silent_origin_ns_ = silent_due_ns(silent_next_tick_ - 1);
    handed_over = true;
  }
  const std::int64_t next_due_ns = silent_due_ns(silent_next_tick_);
  token_.release();
  if (ticked) call_wake();
  if (handler == nullptr) return std::nullopt;
  if (handed_over) return now_ns + kBatchNs;
  // Right after a run starts nothing is due yet: wake for its first tick, then in batches.
  return ticked ? std::max(next_due_ns, now_ns + kBatchNs) : next_due_ns;
}

ToneOutput::ToneOutput(WakeFunction wake, void* wake_context)
    : impl_(std::make_unique<Impl>(wake, wake_context)) {}

ToneOutput::~ToneOutput() = default;

void ToneOutput::open() {
  impl_->open();
}
void ToneOutput::start(ToneTickHandler& handler) {
  impl_->start(handler);
}
void ToneOutput::stop() {
  impl_->stop();
}
bool ToneOutput::on() const {
  return impl_->on();
}
void ToneOutput::close() {
  impl_->close();
}

}  // namespace psr
