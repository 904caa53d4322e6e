#pragma once
// ToneOutput: the speaker on a modern machine, through the audio device.
//
// The program's thread tells it the speaker's changes, each stamped with its exact
// instant in machine time and each before that instant (Speaker). They go, as a whole
// timeline, through a lock-free exchange to the audio callback, which draws them as a
// band-limited square wave at their instants plus one fixed output latency, kept for
// as long as the device stays open. The callback never calls game code, never locks,
// never waits and never allocates. Nothing here drives the program's timing: a device
// that opens late, stalls or is missing costs sound, never time.
//
// The device (SDL2, 48 kHz mono) is open only while the speaker has something to do and
// for a linger after: an open device wakes the process about 25 times a second even while
// it plays nothing, and the program must use no CPU while it waits for a key. It is opened
// and closed on a thread of the output's own, off the program's thread. A run that starts
// while the device is still opening is heard whole once it opens (anchored at its first
// buffer), when it opens within kOpenBound; later than that the run is heard from where it
// then is. A device that stopped calling back, or that SDL reports gone, is given up at
// the next run and a new one opened. When no device can be opened, the next attempt waits
// for a back-off, so that a missing audio server costs next to nothing and one started
// later is still found.
//
// Threads: construction, start(), stop() and the Speaker calls on the program's thread;
// the device thread; SDL's audio thread while a device is open.
#include <chrono>
#include <cstdint>
#include <memory>

#include "machine/audio/speaker_timeline.hpp"
#include "machine/posix/host_clock.hpp"
#include "machine/speaker.hpp"

namespace psr {

class ToneOutput final : public Speaker {
 public:
  // How long the device stays open after the speaker was last busy. A quick player starts
  // the next tune within a second or two of the last one ending; that tune then finds the
  // device open and starts at once, without an open that costs the audio server's
  // attention. Longer would keep the process waking for nothing while it waits at the menu.
  static constexpr std::chrono::milliseconds kDeviceLinger{3'000};
  // The longest a run waits for the device and is still heard whole.
  static constexpr std::chrono::milliseconds kOpenBound{1'500};
  // The callback draws each instant this long after it (30 ms): a device buffer (20 ms)
  // is drawn at once, and the changes told latest (a tune's first note, 1.7 ms ahead) may
  // come 10 ms late. What is heard lags the clock by this and by what the audio server
  // holds (40 to 60 ms through PulseAudio).
  static constexpr Cycles kRenderLag = kCyclesPerSecond * 30 / 1000;

  explicit ToneOutput(posix::MonotonicClock clock,
                      std::chrono::milliseconds device_linger = kDeviceLinger);
  // As stop().
  ~ToneOutput();
  ToneOutput(const ToneOutput&) = delete;
  ToneOutput& operator=(const ToneOutput&) = delete;

  // Starts the device thread and opens the device ahead of the first run: the first open
  // of a process loads the audio server's libraries, which is best done before a tune
  // waits for it. Returns at once.
  void start();
  // Lets what is still to be heard of the last sound play out (bounded), then lets go of
  // the device without waiting for it: an open or close that is still running is left to
  // finish on its own. Safe to call more than once; the speaker is silent afterwards.
  void stop();

  void change(Cycles at, std::uint16_t divisor) override;
  void withdraw_from(Cycles from) override;

  // Whether a device is open and playing (for tests and benchmarks).
  bool device_playing() const;

 private:
  struct Shared;
  static void run_device_thread(const std::shared_ptr<Shared>& shared);
  void publish();

  posix::MonotonicClock clock_;
  std::shared_ptr<Shared> shared_;
  SpeakerTimeline timeline_;  // as told; the device side gets copies
  bool started_ = false;
};

}  // namespace psr
