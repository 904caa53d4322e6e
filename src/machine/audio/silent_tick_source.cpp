#include "machine/audio/silent_tick_source.hpp"

#include <cerrno>
#include <ctime>

#include "machine/audio/audio_thread.hpp"

namespace psr {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

void sleep_until_ns(std::int64_t deadline_ns) {
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(deadline_ns / kNanosPerSecond);
  deadline.tv_nsec = static_cast<long>(deadline_ns % kNanosPerSecond);
  // A signal only interrupts the sleep; the deadline is absolute, so sleeping again
  // loses nothing.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

SilentTickSource::SilentTickSource(Client& client)
    : client_(client), thread_(start_audio_thread([this] { run(); })) {}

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
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      armed_cv_.wait(lock, [this] { return armed_ || stopping_; });
      if (stopping_) return;
      armed_ = false;
    }
    std::optional<std::int64_t> deadline = client_.on_clock(now_ns());
    while (deadline) {
      sleep_until_ns(*deadline);
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
      }
      deadline = client_.on_clock(now_ns());
    }
  }
}

}  // namespace psr
