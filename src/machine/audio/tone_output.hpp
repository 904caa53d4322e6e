#pragma once
// ToneOutput: the speaker on a modern machine, through the audio server or device.
//
// The program's thread tells it the speaker's changes, each stamped with its exact
// instant in machine time and each before that instant (Speaker). They go, as a whole
// timeline, when the program next waits (tell()), so that the output never sees half of a
// tune's store, through a lock-free exchange to the output's own thread, which writes them to
// an audio server that speaks the PulseAudio protocol (pulse_output.hpp: ahead of their
// instants, written over when told late), or, where there is none, hands them to SDL's
// audio device (sdl_output.hpp: drawn a fixed lag behind the clock). Nothing here drives
// the program's timing: a server that answers late, stalls or is missing costs sound,
// never time, and nothing on the output's side calls game code or locks against the
// program.
//
// Threads: construction, start(), stop() and the Speaker calls on the program's thread;
// the output's own thread; SDL's audio thread while an SDL device is open.
#include <chrono>
#include <cstdint>
#include <memory>

#include "machine/audio/speaker_timeline.hpp"
#include "machine/posix/host_clock.hpp"
#include "machine/speaker.hpp"

namespace psr {

struct OutputShared;

class ToneOutput final : public Speaker {
 public:
  // How long an SDL device stays open after the speaker was last busy. A quick player starts
  // the next tune within a second or two of the last one ending; that tune then finds the
  // device open and starts at once. Longer would keep the process waking for nothing while
  // it waits at the menu.
  static constexpr std::chrono::milliseconds kDeviceLinger{3'000};

  explicit ToneOutput(posix::MonotonicClock clock,
                      std::chrono::milliseconds device_linger = kDeviceLinger);
  // As stop().
  ~ToneOutput();
  ToneOutput(const ToneOutput&) = delete;
  ToneOutput& operator=(const ToneOutput&) = delete;

  // Starts the output's thread, which loads the audio server's library and connects to it
  // ahead of the first tune. Returns at once.
  void start();
  // Lets what is still to be heard of the last sound play out (bounded), then lets go of
  // the server without waiting for it. Safe to call more than once; the speaker is silent
  // afterwards.
  void stop();

  void change(Cycles at, std::uint16_t divisor) override;
  void withdraw_from(Cycles from) override;
  // Hands what was told since the last call to the output's thread; called by the machine
  // whenever the program is about to wait.
  void tell();

  // Whether a stream is playing (for tests and benchmarks).
  bool device_playing() const;

 private:
  void publish();

  posix::MonotonicClock clock_;
  std::shared_ptr<OutputShared> shared_;
  SpeakerTimeline timeline_;  // as told; the output's side gets copies
  bool untold_ = false;       // changed since the last publish()
  bool started_ = false;
};

}  // namespace psr
