#pragma once
// OutputShared: what the program's thread and the tone output's own thread share. Kept
// alive by the output's thread for as long as it runs, since it may outlive the ToneOutput
// when the audio system hangs.
//
// - exchange: the program's thread publishes, the output's thread (or the audio callback it
//   hands it to) takes.
// - wake: the program's thread notifies after every publish and on quit.
// - The atomics are written by one side and read by the other.
// - ended, under the mutex: the output's thread has let go of everything.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "machine/audio/speaker_timeline.hpp"
#include "machine/audio/wake_signal.hpp"
#include "machine/posix/host_clock.hpp"
#include "machine/posix/trace_ring.hpp"

namespace psr {

struct OutputShared {
  OutputShared(posix::MonotonicClock clock_, std::int64_t linger_ns_)
      : clock(clock_), linger_ns(linger_ns_) {}

  const posix::MonotonicClock clock;
  // How long an SDL device stays open after the speaker was last busy.
  const std::int64_t linger_ns;
  TimelineExchange exchange;
  WakeSignal wake;
  std::atomic<Cycles> busy_until{0};  // the instant of the last change told
  std::atomic<bool> quit{false};
  // Whether a stream is playing, and how long after its instant a change is heard there.
  std::atomic<bool> playing{false};
  std::atomic<Cycles> heard_after{0};
  posix::TraceRing failures;  // met on the output's thread, traced on the program's

  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;

  void end() {
    playing.store(false, std::memory_order_release);
    const std::lock_guard lock(mutex);
    ended = true;
    changed.notify_all();
  }
};

}  // namespace psr
