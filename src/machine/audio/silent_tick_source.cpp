/*
 * Runs a client's callback on a dedicated thread, when armed or when the deadline it last answered
 * has passed. One mutex guards both flags, and the condition variable wakes the thread to test
 * them again. Stopping sets a flag, wakes the thread and joins it.
 */
#include "machine/audio/silent_tick_source.hpp"

#include <chrono>
#include <ctime>

#include "machine/audio/audio_thread.hpp"

namespace psr {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

SilentTickSource::SilentTickSource(Client& client)
    : client_(client), thread_(start_audio_thread("psr-tone-clock", [this] { run(); })) {}

SilentTickSource::~SilentTickSource() {
  shutdown();
}

std::int64_t SilentTickSource::now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

void SilentTickSource::arm() {
  {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  armed_cv_.notify_one();
}

void SilentTickSource::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  armed_cv_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SilentTickSource::run() {
  // The steady clock is CLOCK_MONOTONIC, and a timed wait on it sleeps to an absolute
  // deadline of that clock: the same instants as now_ns().
  using Deadline = std::chrono::steady_clock::time_point;
  std::optional<std::int64_t> deadline_ns;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (armed_ || (deadline_ns && now_ns() >= *deadline_ns)) {
      // Cleared before the unlock, so an arm() that arrives during on_clock() stays set and brings
      // another call at once, though its notify finds nobody waiting.
      armed_ = false;
      lock.unlock();
      deadline_ns = client_.on_clock(now_ns());
      lock.lock();
      continue;
    }
    if (deadline_ns) {
      // An early or spurious wake is harmless: the loop tests flags and clock again.
      armed_cv_.wait_until(lock, Deadline(std::chrono::nanoseconds(*deadline_ns)));
    } else {
      armed_cv_.wait(lock);
    }
  }
}

}  // namespace psr
