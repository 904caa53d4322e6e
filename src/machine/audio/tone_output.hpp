#pragma once
// ToneOutput: the tone tick and the speaker on a modern machine.
//
// While on, it calls the installed ToneTickHandler once per tone tick (2048 timer cycles,
// 1,193,180 / 2048 = 582.6 per second) and sounds a band-limited square wave at
// 1,193,180 / divisor Hz for the divisor the handler last answered (36 or less: silence),
// each change taking effect at its tick's exact instant (for a sounding tone, as on the
// timer, from the end of the half-cycle in progress).
//
// With an audio device (SDL2, 48 kHz mono, 10 ms buffers) the audio callback is the clock:
// tick n of a run begins at sample floor(n * 48,000 * 2048 / 1,193,180) from the run's
// start, with exact integer arithmetic, so the ticks never drift from the sound. The
// callback runs ahead of what is heard by the device's buffering; the handler sees its
// ticks a buffer or so before they sound.
//
// Without one (none could be opened within 1.5 s, SDL's dummy driver, or the device went
// away or stopped calling back), a silent tick source on the monotonic clock runs the
// ticks at exactly the same rate. A run that starts before the device is open moves to it
// when it comes up, and one whose device fails moves to the silent source; the tick count
// goes on unbroken either way.
//
// Threads: open(), start(), stop(), on() and close() are called from the program's
// thread. The handler and the wake function run on the output's own threads (the audio
// callback or the silent source), one at a time, never after stop() has returned.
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
  // it may take; returns at once. Until the device is open, and if it never is, runs use
  // the silent source.
  void open();
  // Switches the output on: the handler's first tick comes one tone tick from now (from
  // the start of the next audio buffer, with a device). Changes nothing while on.
  void start(ToneTickHandler& handler);
  // Switches it off; no tick runs after this returns. A sounding tone fades out.
  void stop();
  // On from start() until stop() or the handler's output_on = false.
  bool on() const;
  // Stops, ends the output's threads and closes the device (also done by the destructor);
  // safe to call more than once. The output stays off afterwards.
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace psr
