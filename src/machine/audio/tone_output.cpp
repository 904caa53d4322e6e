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
// A run waits no longer than this for the device to open (counted from when the open, or
// the close before it, began); it then plays on the silent source. Also what close()
// gives the device thread to finish.
constexpr std::int64_t kOpenBoundNs = 1'500'000'000;
// The silent source's batches.
constexpr std::int64_t kBatchNs = 10'000'000;
// How often a playing device is looked at: often enough to notice a stall well within
// kStallNs, rarely enough that watching costs nothing next to the playing itself.
constexpr std::int64_t kDeviceWatchNs = 100'000'000;
// A device whose callback has not run for this long (50 buffers) has stopped.
constexpr std::int64_t kStallNs = 500'000'000;
// Three missed looks: the clock thread itself did not run.
constexpr std::int64_t kWatchGapNs = 3 * kDeviceWatchNs;
// The silent source makes up for a late wake, but not for a clock that jumped (the process
// was stopped): past this it goes on from now.
constexpr std::int64_t kMaxCatchUpNs = 1'000'000'000;
constexpr std::uint16_t kSilentDivisor = 36;
// The callback renders in chunks that hold at most 13 ticks, so that a chunk's changes fit
// a fixed array.
constexpr std::size_t kChunkFrames = 1024;
constexpr std::size_t kMaxChanges = 32;

// Whoever holds the token may run ticks. The audio callback only ever tries to take it and
// never waits; the other holders (the program's thread, the clock thread, the device
// thread) keep it for microseconds, so they simply yield until it is free.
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
enum class Driver : std::uint8_t {
  Device,
  Silent,
  Waiting,  // for the device to open: no tick runs until it is open or given up on
};

enum class DeviceState : std::uint8_t {
  Closed,   // not asked for yet, failed to open, or closed after its linger
  Opening,  // the device thread is opening it
  Ready,    // plays; new runs go to it
  Stalled,  // stopped calling back; new runs stay silent unless it comes back
  Lost,     // SDL says it is gone; it is closed, and opened again for the next run
  Closing,  // the device thread is closing it
};

// What the program's thread and the clock ask of the device thread. Shared with it, since
// the thread may outlive the output when SDL hangs.
struct DeviceRequests {
  std::mutex mutex;
  std::condition_variable changed_cv;
  bool open = false;
  bool close = false;
  bool shutdown = false;
  bool abandoned = false;  // the output has gone; the thread cleans up after itself
  bool finished = false;
};

}  // namespace

// Contract of the parts:
// - Program's thread: open, start, stop, on, close.
// - Audio callback (SDL's thread): render_device. Takes no lock, allocates nothing and makes
//   no system call but the wake.
// - Clock thread (SilentTickSource): on_clock, which runs the ticks when no device does,
//   watches the device when it does, gives up on a device that is slow to open, and asks
//   for the device to be closed once it has lingered unused.
// - Device thread: opens and closes the device, the only one that does (SDL's open and
//   close block, and may hang).
// The run's shared state (handler, driver, segment, divisor, silent origin, waiting
// deadline) and the device state's changes are under the token; handler_, driver_ and
// device_state_ are atomics so that they may also be read without it. The token is taken
// last: nobody waits for the device thread's mutex while holding it.
struct ToneOutput::Impl final : SilentTickSource::Client {
  Impl(WakeFunction wake, void* wake_context, std::chrono::milliseconds device_linger)
      : wake_(wake),
        wake_context_(wake_context),
        linger_ns_(std::chrono::duration_cast<std::chrono::nanoseconds>(device_linger).count()) {}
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
  // Renders one chunk, running the ticks that fall in it; whether the program should look
  // again.
  bool render_chunk(std::span<float> out) noexcept;

  std::optional<std::int64_t> on_clock(std::int64_t now_ns) noexcept override;
  void watch_device(std::int64_t now_ns) noexcept;
  std::optional<std::int64_t> run_ticks(std::int64_t now_ns) noexcept;
  std::optional<std::int64_t> run_silent_ticks(std::int64_t now_ns) noexcept;
  std::optional<std::int64_t> linger(std::int64_t now_ns) noexcept;
  std::int64_t silent_due_ns(std::uint64_t tick) const {
    return silent_origin_ns_ + tone_tick_offset_ns(tick);
  }
  void call_wake() noexcept {
    if (wake_ != nullptr) wake_(wake_context_);
  }

  // The device thread and its steps; the steps run with the requests' mutex held and the
  // output known to be alive.
  void run_device_thread(const std::shared_ptr<DeviceRequests>& requests);
  void device_opened(SdlAudioDevice& device);
  void device_failed();
  bool device_closed();
  bool device_unanswering() const {
    return device_state_.load(std::memory_order_acquire) == DeviceState::Stalled &&
           callbacks_.load(std::memory_order_relaxed) ==
               stalled_at_callbacks_.load(std::memory_order_relaxed);
  }
  // Called without the token.
  void request_device(bool DeviceRequests::*request);
  // With the token held: the device thread is to open the device.
  void begin_open(std::int64_t now_ns) {
    device_state_.store(DeviceState::Opening, std::memory_order_release);
    device_job_began_ns_ = now_ns;
  }
  void begin_close(std::int64_t now_ns) {
    device_state_.store(DeviceState::Closing, std::memory_order_release);
    device_job_began_ns_ = now_ns;
  }

  const WakeFunction wake_;
  void* const wake_context_;
  const std::int64_t linger_ns_;

  // The run.
  TickToken token_;
  std::atomic<ToneTickHandler*> handler_{nullptr};
  std::atomic<Driver> driver_{Driver::Silent};
  std::uint32_t segment_ = 0;               // new with each run and each change of driver
  std::uint64_t runs_ = 0;                  // runs started
  std::uint16_t divisor_ = kSilentDivisor;  // the handler's last answer
  // Tick 0 of the silent source's schedule: the run's start, or the last tick run before
  // the silent source took the run over.
  std::int64_t silent_origin_ns_ = 0;
  // A waiting run goes to the silent source at this time.
  std::int64_t waiting_deadline_ns_ = 0;

  // The device.
  bool device_wanted_ = false;  // open() was called; the program's thread's own
  std::atomic<DeviceState> device_state_{DeviceState::Closed};
  std::int64_t device_job_began_ns_ = 0;  // the last open or close asked for; under the token
  std::atomic<SdlAudioDevice*> device_{nullptr};
  std::atomic<std::uint64_t> callbacks_{0};  // the callback's heartbeat
  std::atomic<std::uint64_t> stalled_at_callbacks_{0};
  std::shared_ptr<DeviceRequests> requests_;
  std::thread device_thread_;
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
  std::optional<std::int64_t> idle_since_ns_;  // the device open and the output off
  std::uint64_t idle_runs_ = 0;                // runs_ when idle_since_ns_ was taken

  // Last, so that its thread starts when everything it reaches exists.
  SilentTickSource clock_{*this};
};

void ToneOutput::Impl::open() {
  if (closed_) return;
  device_wanted_ = true;
  if (!requests_) {
    requests_ = std::make_shared<DeviceRequests>();
    device_thread_ = start_audio_thread(
        "psr-audio-dev", [this, requests = requests_] { run_device_thread(requests); });
  }
  token_.acquire();
  const bool opening = device_state_.load(std::memory_order_relaxed) == DeviceState::Closed;
  if (opening) begin_open(SilentTickSource::now_ns());
  token_.release();
  if (opening) request_device(&DeviceRequests::open);
}

void ToneOutput::Impl::start(ToneTickHandler& handler) {
  if (closed_) return;
  const std::int64_t now_ns = SilentTickSource::now_ns();
  bool DeviceRequests::*request = nullptr;
  token_.acquire();
  if (handler_.load(std::memory_order_relaxed) != nullptr) {
    token_.release();
    return;
  }
  Driver driver = Driver::Silent;
  switch (device_state_.load(std::memory_order_relaxed)) {
    case DeviceState::Stalled:
      // A device that stopped answering and has called back since is given another
      // chance.
      if (callbacks_.load(std::memory_order_relaxed) ==
          stalled_at_callbacks_.load(std::memory_order_relaxed)) {
        break;
      }
      device_state_.store(DeviceState::Ready, std::memory_order_release);
      [[fallthrough]];
    case DeviceState::Ready:
      driver = Driver::Device;
      break;
    case DeviceState::Closed:
      if (!device_wanted_) break;
      begin_open(now_ns);
      request = &DeviceRequests::open;
      driver = Driver::Waiting;
      break;
    case DeviceState::Lost:
      // Closed at once; the device thread opens a device again for this run when done.
      begin_close(now_ns);
      request = &DeviceRequests::close;
      driver = Driver::Waiting;
      break;
    case DeviceState::Opening:
    case DeviceState::Closing:
      driver = Driver::Waiting;
      break;
  }
  // Bounded from when the device thread took its work up: a thread that hangs in SDL
  // makes each later run go silent at once rather than after a wait of its own.
  waiting_deadline_ns_ = device_job_began_ns_ + kOpenBoundNs;
  driver_.store(driver, std::memory_order_relaxed);
  ++segment_;
  ++runs_;
  divisor_ = kSilentDivisor;
  silent_origin_ns_ = now_ns;
  handler_.store(&handler, std::memory_order_release);
  token_.release();
  if (request != nullptr) request_device(request);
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
  if (!requests_) return;
  // An open or close under way had its bound from when it began; a device that is open
  // gets the same time to close.
  token_.acquire();
  const DeviceState state = device_state_.load(std::memory_order_relaxed);
  const std::int64_t now_ns = SilentTickSource::now_ns();
  const std::int64_t give_up_ns = state == DeviceState::Opening || state == DeviceState::Closing
                                      ? device_job_began_ns_ + kOpenBoundNs
                                      : now_ns + kOpenBoundNs;
  token_.release();
  std::unique_lock lock(requests_->mutex);
  requests_->shutdown = true;
  requests_->changed_cv.notify_all();
  if (!requests_->changed_cv.wait_for(
          lock, std::chrono::nanoseconds(std::max<std::int64_t>(0, give_up_ns - now_ns)),
          [this] { return requests_->finished; })) {
    // SDL is stuck: leave the device thread to clean up whenever it returns.
    requests_->abandoned = true;
    lock.unlock();
    device_thread_.detach();
  } else {
    lock.unlock();
    device_thread_.join();
  }
  device_state_.store(DeviceState::Closed, std::memory_order_release);
}

void ToneOutput::Impl::request_device(bool DeviceRequests::*request) {
  {
    std::lock_guard lock(requests_->mutex);
    (*requests_).*request = true;
  }
  requests_->changed_cv.notify_all();
}

void ToneOutput::Impl::run_device_thread(const std::shared_ptr<DeviceRequests>& requests) {
  // Runs last, after any device below has been closed.
  struct EndOfThread {
    ~EndOfThread() { SdlAudioDevice::end_of_thread(); }
  } end_of_thread;
  std::unique_ptr<SdlAudioDevice> device;
  std::unique_lock lock(requests->mutex);
  // Once abandoned, `this` may be gone: the thread touches nothing but its own.
  const auto wait_for = [&](bool DeviceRequests::*request) {
    requests->changed_cv.wait(lock, [&] { return requests->shutdown || (*requests).*request; });
    (*requests).*request = false;
  };
  while (!requests->shutdown) {
    if (!device) {
      wait_for(&DeviceRequests::open);
      if (requests->shutdown) break;
      lock.unlock();
      device = SdlAudioDevice::open(&Impl::render, this, kBufferFrames);
      lock.lock();
      // A device opened after the output gave up on its thread is still paused: its
      // callback never ran, and it is closed below.
      if (requests->abandoned || requests->shutdown) break;
      if (device) {
        device_opened(*device);
      } else {
        device_failed();
      }
      continue;
    }
    wait_for(&DeviceRequests::close);
    // Closing a device that stopped answering (and has not come back since) could hang
    // the program's exit: it is only told to call back no more.
    const bool abandon = requests->shutdown && device_unanswering();
    device_.store(nullptr, std::memory_order_release);
    lock.unlock();
    if (abandon) device->abandon();
    device.reset();
    lock.lock();
    if (requests->abandoned) break;
    if (device_closed()) requests->open = true;
  }
  bool abandon = false;
  if (device && !requests->abandoned) {
    abandon = device_unanswering();
    device_.store(nullptr, std::memory_order_release);
  }
  lock.unlock();
  if (abandon) device->abandon();
  device.reset();
  lock.lock();
  requests->finished = true;
  requests->changed_cv.notify_all();
}

void ToneOutput::Impl::device_opened(SdlAudioDevice& device) {
  device_.store(&device, std::memory_order_release);
  token_.acquire();
  device_state_.store(DeviceState::Ready, std::memory_order_release);
  if (handler_.load(std::memory_order_relaxed) != nullptr &&
      driver_.load(std::memory_order_relaxed) == Driver::Waiting) {
    // The run's segment is new to the callback, which begins it at its first buffer.
    driver_.store(Driver::Device, std::memory_order_relaxed);
    silent_origin_ns_ = SilentTickSource::now_ns();
  }
  token_.release();
  // The clock starts watching the run, or the linger.
  clock_.arm();
  device.resume();
}

void ToneOutput::Impl::device_failed() {
  token_.acquire();
  device_state_.store(DeviceState::Closed, std::memory_order_release);
  if (handler_.load(std::memory_order_relaxed) != nullptr &&
      driver_.load(std::memory_order_relaxed) == Driver::Waiting) {
    driver_.store(Driver::Silent, std::memory_order_relaxed);
    ++segment_;
    silent_origin_ns_ = SilentTickSource::now_ns();
  }
  token_.release();
  clock_.arm();
}

bool ToneOutput::Impl::device_closed() {
  token_.acquire();
  const bool reopen = handler_.load(std::memory_order_relaxed) != nullptr &&
                      driver_.load(std::memory_order_relaxed) == Driver::Waiting;
  if (reopen) {
    begin_open(SilentTickSource::now_ns());
  } else {
    device_state_.store(DeviceState::Closed, std::memory_order_release);
  }
  token_.release();
  return reopen;
}

void ToneOutput::Impl::render_device(float* samples, std::size_t frames) noexcept {
  callbacks_.fetch_add(1, std::memory_order_relaxed);
  bool wake = false;
  while (frames > 0) {
    const std::size_t chunk = std::min(frames, kChunkFrames);
    wake = render_chunk(std::span(samples, chunk)) || wake;
    samples += chunk;
    frames -= chunk;
  }
  if (wake) call_wake();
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
  bool wake = false;
  if (token_.try_acquire()) {
    ToneTickHandler* handler = handler_.load(std::memory_order_relaxed);
    if (handler != nullptr && driver_.load(std::memory_order_relaxed) == Driver::Device) {
      if (device_segment_ != segment_) {
        // A new run: its first tick comes one tick from the start of this chunk.
        device_segment_ = segment_;
        schedule_ = ToneTickSchedule(begin);
        tell_synth(begin_units, divisor_);
      }
      while (count + 2 <= kMaxChanges && schedule_.next_tick_sample() < end) {
        const ToneTickResult result = handler->on_tone_tick();
        wake = wake || result.wake_program || !result.output_on;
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
  return wake;
}

std::optional<std::int64_t> ToneOutput::Impl::on_clock(std::int64_t now_ns) noexcept {
  watch_device(now_ns);
  if (const std::optional<std::int64_t> next_ns = run_ticks(now_ns)) return next_ns;
  return linger(now_ns);
}

void ToneOutput::Impl::watch_device(std::int64_t now_ns) noexcept {
  const std::uint64_t callbacks = callbacks_.load(std::memory_order_relaxed);
  const bool device_run = handler_.load(std::memory_order_acquire) != nullptr &&
                          driver_.load(std::memory_order_relaxed) == Driver::Device;
  // Silence is only held against the device over time this thread was watching it play a
  // run: after a long sleep (between runs, or the whole process stopped and continued)
  // the device gets a fresh period to show it is alive.
  if (!device_run || callbacks != watched_callbacks_ || now_ns - last_watch_ns_ > kWatchGapNs) {
    watched_callbacks_ = callbacks;
    last_callback_ns_ = now_ns;
  }
  last_watch_ns_ = now_ns;
  if (!device_run) return;
  const SdlAudioDevice* device = device_.load(std::memory_order_acquire);
  const bool lost = device != nullptr && device->lost();
  if (!lost && now_ns - last_callback_ns_ <= kStallNs) return;
  token_.acquire();
  if (handler_.load(std::memory_order_relaxed) != nullptr &&
      driver_.load(std::memory_order_relaxed) == Driver::Device) {
    stalled_at_callbacks_.store(callbacks, std::memory_order_relaxed);
    device_state_.store(lost ? DeviceState::Lost : DeviceState::Stalled, std::memory_order_release);
    // Go on from the device's last sign of life (or the run's start, if it never showed
    // one); the ticks due since then run at once.
    driver_.store(Driver::Silent, std::memory_order_relaxed);
    ++segment_;
    silent_origin_ns_ = std::max(silent_origin_ns_, last_callback_ns_);
  }
  token_.release();
}

std::optional<std::int64_t> ToneOutput::Impl::run_ticks(std::int64_t now_ns) noexcept {
  if (handler_.load(std::memory_order_acquire) == nullptr) return std::nullopt;
  switch (driver_.load(std::memory_order_relaxed)) {
    case Driver::Device:
      return now_ns + kDeviceWatchNs;
    case Driver::Silent:
      return run_silent_ticks(now_ns);
    case Driver::Waiting:
      break;
  }
  token_.acquire();
  const bool waiting = handler_.load(std::memory_order_relaxed) != nullptr &&
                       driver_.load(std::memory_order_relaxed) == Driver::Waiting;
  const std::int64_t deadline_ns = waiting_deadline_ns_;
  if (waiting && now_ns >= deadline_ns) {
    // The device did not come up in time: the run is the silent source's from now on,
    // whenever the device opens.
    driver_.store(Driver::Silent, std::memory_order_relaxed);
    ++segment_;
    silent_origin_ns_ = now_ns;
  }
  token_.release();
  if (waiting && now_ns < deadline_ns) return deadline_ns;
  // Moved on meanwhile (or just now): look again at once.
  return run_ticks(now_ns);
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
  bool wake = false;
  while (handler != nullptr && silent_due_ns(silent_next_tick_) <= now_ns) {
    const ToneTickResult result = handler->on_tone_tick();
    ticked = true;
    wake = wake || result.wake_program || !result.output_on;
    divisor_ = result.divisor;
    ++silent_next_tick_;
    if (!result.output_on) {
      handler_.store(nullptr, std::memory_order_release);
      handler = nullptr;
    }
  }
  const std::int64_t next_due_ns = silent_due_ns(silent_next_tick_);
  token_.release();
  if (wake) call_wake();
  if (handler == nullptr) return std::nullopt;
  // Right after a run starts nothing is due yet: wake for its first tick, then in batches.
  return ticked ? std::max(next_due_ns, now_ns + kBatchNs) : next_due_ns;
}

std::optional<std::int64_t> ToneOutput::Impl::linger(std::int64_t now_ns) noexcept {
  token_.acquire();
  const DeviceState state = device_state_.load(std::memory_order_relaxed);
  const bool open =
      state == DeviceState::Ready || state == DeviceState::Stalled || state == DeviceState::Lost;
  if (!open || handler_.load(std::memory_order_relaxed) != nullptr) {
    idle_since_ns_.reset();
    token_.release();
    return std::nullopt;
  }
  // Counted from the first time the output was seen off after its last run.
  if (!idle_since_ns_ || idle_runs_ != runs_) {
    idle_since_ns_ = now_ns;
    idle_runs_ = runs_;
  }
  // A lost device is of no use to the next run: it goes at once.
  const std::int64_t close_ns = state == DeviceState::Lost ? now_ns : *idle_since_ns_ + linger_ns_;
  if (now_ns < close_ns) {
    token_.release();
    return close_ns;
  }
  begin_close(now_ns);
  idle_since_ns_.reset();
  token_.release();
  request_device(&DeviceRequests::close);
  return std::nullopt;
}

ToneOutput::ToneOutput(WakeFunction wake, void* wake_context,
                       std::chrono::milliseconds device_linger)
    : impl_(std::make_unique<Impl>(wake, wake_context, device_linger)) {}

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
