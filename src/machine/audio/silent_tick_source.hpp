#pragma once
// SilentTickSource: the tone output's own clock thread. While there is work it sleeps to
// absolute deadlines on CLOCK_MONOTONIC (so its wakes never accumulate drift) and asks
// its client what to do at each wake; when the client has nothing to wait for it sleeps
// with no timeout until armed, so that nothing wakes the process.
//
// The client (the tone output) uses it to run the tone ticks when no audio device plays
// them, in batches of about 10 ms, to watch a device that does, and to time the device's
// opening and its closing after use.
//
// Threads: the constructor starts the thread; arm() and shutdown() are called from any
// other thread; Client::on_clock runs on the clock's thread only.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace psr {

class SilentTickSource {
 public:
  class Client {
   public:
    // `now_ns` is CLOCK_MONOTONIC. Answers the next deadline (same clock, absolute), or
    // nothing to sleep until the next arm().
    virtual std::optional<std::int64_t> on_clock(std::int64_t now_ns) noexcept = 0;

   protected:
    ~Client() = default;
  };

  explicit SilentTickSource(Client& client);
  ~SilentTickSource();
  SilentTickSource(const SilentTickSource&) = delete;
  SilentTickSource& operator=(const SilentTickSource&) = delete;

  // The client has news: on_clock is called at once, ahead of any deadline it answered.
  void arm();
  // Ends the thread (after the on_clock in progress, if any); idempotent.
  void shutdown();

  static std::int64_t now_ns();

 private:
  void run();

  Client& client_;
  std::mutex mutex_;
  std::condition_variable armed_cv_;
  bool armed_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace psr
