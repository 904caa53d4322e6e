#pragma once
// MonitorRecording: what an AudioServer's null sink plays, recorded from its monitor
// (parecord, 48 kHz mono float) on a thread of its own, each piece stamped when it arrives,
// so that a sample can be placed on the test's clock.
//
// A piece arrives after its samples were made, so each arrival gives a latest time for
// every sample before it; a sample's time is the earliest such bound among the pieces that
// end within half a second after it. That is good to about one of the sink's periods.
//
// Start it after the game's session: the session forks, and this thread must not be
// running then. Not copyable.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "e2e/audio_server.hpp"

namespace psr::e2e {

class MonitorRecording {
 public:
  using Clock = std::chrono::steady_clock;

  explicit MonitorRecording(const AudioServer& server);
  // Ends the recorder (if the server has not already) and its thread.
  ~MonitorRecording();
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;

  // Whether samples come (the first 100 ms arrived within a few seconds).
  bool started() const { return started_; }

  // Everything recorded so far.
  std::vector<float> samples() const;
  // The index of the first sample made at or after `instant`.
  std::size_t index_at(Clock::time_point instant) const;
  // When sample `index` was made.
  Clock::time_point time_of(std::size_t index) const;
  // When the first sound (a non-zero sample) at or after `instant` was made.
  std::optional<Clock::time_point> first_sound_after(Clock::time_point instant) const;

 private:
  void read_pipe();
  // The earliest implied start of sample 0, per piece, over the pieces after it.
  double origin_for(std::size_t index) const;

  struct Piece {
    Clock::time_point arrival;
    std::size_t total_samples;  // recorded by then
  };

  pid_t recorder_ = -1;
  int pipe_fd_ = -1;
  bool started_ = false;
  Clock::time_point epoch_ = Clock::now();
  mutable std::mutex mutex_;
  std::vector<float> samples_;
  std::vector<Piece> pieces_;
  std::vector<char> partial_;  // bytes of a sample not yet whole
  std::thread reader_;
};

}  // namespace psr::e2e
