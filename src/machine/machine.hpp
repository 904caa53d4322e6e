#pragma once
// Machine: everything the program takes from the world, the modern stand-in for the PC.
// Above this interface all code is deterministic; the terminal machine drives a real
// terminal and audio device, the simulated machine (tests) runs on virtual time.
//
// What the system answers once at start (version, memory, environment) is not asked of
// the machine: it comes as SystemFacts.
//
// Threads: every member is called from the program's one thread, and so is the keyboard
// handler it calls back.
#include "machine/cycles.hpp"
#include "machine/key_event.hpp"
#include "machine/speaker.hpp"
#include "machine/video_memory.hpp"

namespace psr {

// The keyboard interrupt hook: sees every key press. Called on the program's thread,
// only from inside Machine::wait_until.
class KeyboardHandler {
 public:
  virtual void on_key_event(const KeyEvent& event) = 0;

 protected:
  ~KeyboardHandler() = default;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Takes the display and the keyboard over: from here on keys arrive raw and the video
  // memory is what the display shows. Nothing is shown before this call.
  virtual void take_over() = 0;
  // Gives back everything take_over() changed; the display keeps what it shows, with the
  // cursor where the video memory has it. Safe to call more than once.
  virtual void give_back() = 0;

  // Monotonic time since the machine started.
  virtual Cycles now() = 0;
  // The local time of day (time zone and daylight saving as the system gives them), in
  // cycles since local midnight. Read once at start to align the timer tick count.
  virtual Cycles cycles_since_local_midnight() = 0;

  // The display. The machine shows it whenever the program waits, and on present().
  virtual VideoMemory& video() = 0;
  virtual void present() = 0;

  virtual void set_keyboard_handler(KeyboardHandler* handler) = 0;

  // Shows the display, then sleeps until a key event has been delivered or `deadline`
  // (machine time) has come. It may return early; callers re-check what they wait for.
  // Never spins. A key pressed before `deadline` has been delivered when it returns for
  // the deadline, however late the machine could tell what it was.
  virtual void wait_until(Cycles deadline) = 0;

  // Timer channel 2 and the speaker. Machine time is the one clock: the tone queue runs
  // its ticks from it and gives the speaker each change ahead of its instant.
  virtual Speaker& speaker() = 0;
};

}  // namespace psr
