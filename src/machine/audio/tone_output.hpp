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
// The device is open only while it is needed: from the start of a run until a linger
// after the output was last on. A device that is open wakes the process a hundred times a
// second even while it plays nothing, and the program must use no CPU while it waits for
// a key. A run started while the device is closed waits for it to open (off the
// program's thread) and then begins on it, one tone tick after its first buffer, so that
// its first note is heard whole.
//
// Without a device (none could be opened within 1.5 s, SDL's dummy driver, or the device
// went away or stopped calling back), a silent tick source on the monotonic clock runs
// the ticks at exactly the same rate. A run whose device does not come up in time starts
// there instead, and one whose device fails moves there; the tick count goes on unbroken.
//
// Threads: open(), start(), stop(), on() and close() are called from the program's
// thread. The handler and the wake function run on the output's own threads (the audio
// callback or the silent source), one at a time, never after stop() has returned. The
// device is opened and closed on a thread of its own; when nothing plays and the device is
// closed, every thread of the output sleeps with no timeout.
#include <chrono>
#include <memory>

#include "machine/machine.hpp"

namespace psr {

class ToneOutput {
 public:
  // `wake` is called from the output's thread after a batch of ticks in which a tick
  // asked for it (ToneTickResult::wake_program), so that the program's wait can look at
  // the tone queue again. It must only write to a file descriptor or an atomic (no lock,
  // no allocation).
  using WakeFunction = void (*)(void* context) noexcept;

  // How long the device stays open after the output was last on. A quick player starts
  // the next tune within a second or two of the last one ending (a key at the prompt that
  // follows it); that tune then finds the device open and starts at once, without an open
  // that costs the audio server's attention. Longer would keep the process waking for
  // nothing while it waits at the menu.
  static constexpr std::chrono::milliseconds kDeviceLinger{3'000};

  ToneOutput(WakeFunction wake, void* wake_context,
             std::chrono::milliseconds device_linger = kDeviceLinger);
  ~ToneOutput();
  ToneOutput(const ToneOutput&) = delete;
  ToneOutput& operator=(const ToneOutput&) = delete;

  // Lets the output use the audio device from now on (without it, runs are silent) and
  // opens it ahead of the first run, off the program's thread; returns at once. The first
  // open of a process loads the audio server's libraries, which is best done before a
  // tune waits for it.
  void open();
  // Switches the output on and returns at once. The handler's first tick comes one tone
  // tick after the start of the device's next buffer; when the device is closed, after it
  // has opened again (at most 1.5 s, else one tick from then on the silent source).
  // Without a device, one tick from now. Changes nothing while on.
  void start(ToneTickHandler& handler);
  // Switches it off; no tick runs after this returns. A sounding tone fades out.
  void stop();
  // On from start() until stop() or the handler's output_on = false.
  bool on() const;
  // Stops, ends the output's threads and closes the device (also done by the destructor);
  // safe to call more than once, and bounded in time even when the audio system hangs.
  // The output stays off afterwards.
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace psr
