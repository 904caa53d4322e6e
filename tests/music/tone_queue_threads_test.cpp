// The tone queue with its tick on a thread of its own, as the audio callback runs it in the
// real program. Built with ThreadSanitizer this shows that the game and the tick share the
// queue without a data race; in any build it shows that no event is lost, doubled or
// shortened while the two run at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "music/tone_queue.hpp"

namespace psr {
namespace {

// A machine whose tone output ticks on its own thread as fast as it can, each tick
// moving the time on by one tone tick. While the output is off, waiting jumps the time
// to the deadline. The tick thread holds a lock around each tick, as an audio device does
// around its callback, so that no tick runs after stop_tone_output() returns.
class ThreadedMachine final : public Machine {
 public:
  ThreadedMachine() : ticker_([this] { run_ticks(); }) {}
  ~ThreadedMachine() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_ticker_.notify_all();
    ticker_.join();
  }
  ThreadedMachine(const ThreadedMachine&) = delete;
  ThreadedMachine& operator=(const ThreadedMachine&) = delete;

  // The divisor of every tick that ran, 0 for the tick that switched the output off. Read
  // only with the output off.
  const std::vector<std::uint16_t>& sounded() const { return sounded_; }

  void take_over() override {}
  void give_back() override {}
  Cycles now() override { return now_.load(); }
  Cycles cycles_since_local_midnight() override { return 12 * 3600 * kCyclesPerSecond + now(); }
  VideoMemory& video() override { return video_; }
  void present() override {}
  void set_keyboard_handler(KeyboardHandler*) override {}

  void wait_until(Cycles deadline) override {
    // The count first: a tick that switches the output off after this still wakes us.
    const std::uint64_t seen = ticks_run_.load();
    if (!on_.load()) {
      if (deadline == kForever) return;
      Cycles now = now_.load();
      while (now < deadline && !now_.compare_exchange_weak(now, deadline)) {
      }
      return;
    }
    if (now_.load() >= deadline) return;
    ticks_run_.wait(seen);
  }

  void start_tone_output(ToneTickHandler& handler) override {
    {
      std::lock_guard lock(mutex_);
      if (handler_ != nullptr) return;
      handler_ = &handler;
      on_.store(true);
    }
    wake_ticker_.notify_all();
  }
  void stop_tone_output() override {
    std::lock_guard lock(mutex_);
    handler_ = nullptr;
    on_.store(false);
  }
  bool tone_output_on() override { return on_.load(); }

  int os_major_version() override { return 6; }
  std::optional<std::string> environment(const char*) override { return std::nullopt; }
  void write_standard_output(std::string_view) override {}
  bool memory_available(std::size_t) override { return true; }

 private:
  void run_ticks() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_ticker_.wait(lock, [this] { return quit_ || handler_ != nullptr; });
      if (quit_) return;
      const ToneTickResult result = handler_->on_tone_tick();
      sounded_.push_back(result.output_on ? result.divisor : 0);
      if (!result.output_on) {
        handler_ = nullptr;
        on_.store(false);
      }
      now_.fetch_add(kCyclesPerToneTick);
      ticks_run_.fetch_add(1);
      ticks_run_.notify_all();
      // Let the program's thread in between the ticks.
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_ticker_;
  bool quit_ = false;
  ToneTickHandler* handler_ = nullptr;
  std::vector<std::uint16_t> sounded_;
  std::atomic<bool> on_{false};
  std::atomic<Cycles> now_{0};
  std::atomic<std::uint64_t> ticks_run_{0};
  VideoMemory video_{};
  std::thread ticker_;  // last: it starts once everything above is there
};

void wait_until_time(Machine& machine, Cycles until) {
  while (machine.now() < until) machine.wait_until(until);
}

TEST(ToneQueueThreads, GameStoresWhileTheTickTakesAndEveryToneSoundsInFull) {
  ThreadedMachine machine;
  Clock clock(machine);
  std::vector<ToneEvent> queued;
  {
    ToneQueue tones(machine, clock);
    tones.reset();
    std::uint16_t next_divisor = 100;
    for (unsigned round = 0; round < 300; ++round) {
      // Bursts of up to 40, so that the queue is full at times.
      const unsigned count = 1 + (round * 7) % 40;
      for (unsigned i = 0; i < count; ++i) {
        const ToneEvent event{next_divisor++, 1 + (round + i) % 4,
                              static_cast<std::uint16_t>((round * 3 + i) % 3)};
        tones.enqueue(event);
        queued.push_back(event);
      }
      switch (round % 4) {
        case 0:
          tones.wait_nearly_done();
          break;
        case 1: {
          // Right at the moment the idle output switches itself off: at the second
          // standard timer tick after the music ran out.
          tones.drain();
          const Cycles off_at = clock.next_tick_at() + kCyclesPerTimerTick;
          wait_until_time(machine, off_at - (round % 3) * kCyclesPerToneTick);
          break;
        }
        case 2:
          tones.drain();
          break;
        default:
          break;  // straight on with the next burst
      }
    }
    tones.finish();
    EXPECT_EQ(tones.state(), OutputState::Off);
  }
  ASSERT_FALSE(machine.tone_output_on());

  // Every event's tone, in order, for exactly its ticks. Silences can be longer where the
  // queue ran dry, so only the tones are compared.
  std::vector<std::pair<std::uint16_t, std::uint32_t>> expected;
  for (const ToneEvent& e : queued) expected.emplace_back(e.divisor, e.sound_ticks);
  std::vector<std::pair<std::uint16_t, std::uint32_t>> tones_heard;
  std::uint16_t previous = 0;
  for (const std::uint16_t divisor : machine.sounded()) {
    if (divisor > kSilentDivisor) {
      if (divisor == previous) {
        ++tones_heard.back().second;
      } else {
        tones_heard.emplace_back(divisor, 1);
      }
    }
    previous = divisor;
  }
  EXPECT_EQ(tones_heard, expected);
}

}  // namespace
}  // namespace psr
