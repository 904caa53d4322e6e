/*
 * Runs parecord as a child process whose pipe a reader thread drains, turning bytes into samples
 * and noting the running total at each arrival. The time queries work from those totals and may
 * run while recording goes on, since mutex_ guards both the samples and the pieces.
 */
#include "e2e/monitor_recording.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "e2e/heard_notes.hpp"

namespace psr::e2e {
namespace {

using namespace std::chrono_literals;

constexpr double kMapWindowS = 0.5;

}  // namespace

MonitorRecording::MonitorRecording(const AudioServer& server) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  // More latency than a player's stream asks for, so that the sink runs at the game's own
  // request, as when the game plays alone.
  recorder_ =
      spawn({"parecord", "--raw", std::string("--device=") + AudioServer::kSink + ".monitor",
             "--format=float32le", "--rate=48000", "--channels=1", "--latency-msec=50"},
            server.client_environment(), fds[1]);
  // With this copy of the write end closed, the reader meets end of file once the recorder is
  // gone.
  close(fds[1]);
  pipe_fd_ = fds[0];
  reader_ = std::thread([this] { read_pipe(); });
  const auto deadline = Clock::now() + 5s;
  while (Clock::now() < deadline) {
    {
      // The lock is released before the sleep, so the reader can append meanwhile.
      std::lock_guard lock(mutex_);
      if (samples_.size() >= 4'800) {
        started_ = true;
        break;
      }
    }
    std::this_thread::sleep_for(10ms);
  }
}

MonitorRecording::~MonitorRecording() {
  // The order matters: the recorder's end lets the blocked read return, the join waits for the
  // thread, and only then is the descriptor it reads closed.
  kill_and_reap(recorder_);
  if (reader_.joinable()) reader_.join();
  if (pipe_fd_ >= 0) close(pipe_fd_);
}

void MonitorRecording::read_pipe() {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t count = read(pipe_fd_, buffer.data(), buffer.size());
    if (count <= 0) return;
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    // A read may stop inside a float: 10 bytes give two samples and leave 2 bytes for the next
    // read to complete.
    partial_.insert(partial_.end(), buffer.begin(), buffer.begin() + count);
    const std::size_t whole = partial_.size() / sizeof(float);
    const std::size_t first = samples_.size();
    samples_.resize(first + whole);
    std::memcpy(samples_.data() + first, partial_.data(), whole * sizeof(float));
    partial_.erase(partial_.begin(), partial_.begin() + static_cast<long>(whole * sizeof(float)));
    pieces_.push_back({now, samples_.size()});
  }
}

std::vector<float> MonitorRecording::samples() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

// The caller holds mutex_ and has checked that pieces_ is not empty.
double MonitorRecording::origin_for(std::size_t index) const {
  const auto window = static_cast<std::size_t>(kMapWindowS * kSampleRateHz);
  // Totals never decrease, so a binary search finds the first piece reaching index; past the end,
  // the last piece serves.
  auto piece = std::lower_bound(pieces_.begin(), pieces_.end(), index,
                                [](const Piece& p, std::size_t i) { return p.total_samples < i; });
  if (piece == pieces_.end()) --piece;
  const auto origin_of = [this](const Piece& p) {
    return std::chrono::duration<double>(p.arrival - epoch_).count() -
           static_cast<double>(p.total_samples) / kSampleRateHz;
  };
  // A piece arriving at 2.00 s with 48,000 samples in total implies a start at 1.00 s; one at 2.10
  // s with 57,600 implies 0.90 s, which wins as the less delayed.
  double origin = origin_of(*piece);
  for (auto it = piece + 1; it != pieces_.end() && it->total_samples <= index + window; ++it) {
    origin = std::min(origin, origin_of(*it));
  }
  return origin;
}

MonitorRecording::Clock::time_point MonitorRecording::time_of(std::size_t index) const {
  std::lock_guard lock(mutex_);
  if (pieces_.empty()) return epoch_;
  const double seconds = origin_for(index) + static_cast<double>(index) / kSampleRateHz;
  return epoch_ +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::size_t MonitorRecording::index_at(Clock::time_point instant) const {
  std::size_t index = 0;
  // The mapping is nearly linear: a few steps settle it.
  for (int step = 0; step < 4; ++step) {
    // Being 0.01 s short moves the index on by 480 samples. time_of locks mutex_ itself, so it
    // must not be held here.
    const double off = std::chrono::duration<double>(instant - time_of(index)).count();
    const double next = static_cast<double>(index) + off * kSampleRateHz;
    index = next <= 0 ? 0 : static_cast<std::size_t>(next);
  }
  return index;
}

std::optional<MonitorRecording::Clock::time_point> MonitorRecording::first_sound_after(
    Clock::time_point instant) const {
  // Scanning a copy leaves the lock free for the reader and for time_of.
  const std::vector<float> recorded = samples();
  for (std::size_t i = index_at(instant); i < recorded.size(); ++i) {
    if (recorded[i] != 0.0F) return time_of(i);
  }
  return std::nullopt;
}

}  // namespace psr::e2e
