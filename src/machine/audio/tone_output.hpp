#pragma once
// ToneOutput: the tone tick and the speaker on a modern machine.
//
// While on, it calls the installed ToneTickHandler once per tone tick (2048 timer cycles,
// 1,193,180 / 2048 = 582.6 per second) and sounds a band-limited square wave at
// 1,193,180 / divisor Hz for the divisor the handler last answered (36 or less: silence).
// The ticks are counted in audio samples with exact integer arithmetic, so they never
// drift. When no audio device can be had, or it goes away, a silent tick source keeps
// exactly the same timing.
//
// Threads: open(), start(), stop() and on() are called from the program's thread. The
// handler and the wake function run on the output's own thread (the audio callback).
#include <memory>

#include "machine/machine.hpp"

namespace psr {

class ToneOutput {
 public:
  // `wake` is called from the output's thread after each batch of ticks that ran, so that
  // the program's wait can look at the tone queue again. It must only write to a file
  // descriptor or an atomic (no lock, no allocation).
  using WakeFunction = void (*)(void* context) noexcept;

  ToneOutput(WakeFunction wake, void* wake_context);
  ~ToneOutput();
  ToneOutput(const ToneOutput&) = delete;
  ToneOutput& operator=(const ToneOutput&) = delete;

  // Begins opening the audio device off the program's thread, with a bound on how long
  // it may take; returns at once.
  void open();
  void start(ToneTickHandler& handler);
  void stop();
  bool on() const;
  // Closes the device (also done by the destructor); safe to call more than once.
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace psr
