#pragma once
// Machine: everything the program takes from the world, the modern stand-in for the PC.
// Above this interface all code is deterministic; the terminal machine drives a real
// terminal and audio device, the simulated machine (tests) runs on virtual time.
//
// Threads: every member is called from the program's one thread. The two handlers that
// the program installs are called back only as documented on them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/cycles.hpp"
#include "machine/key_event.hpp"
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

// What the tone tick handler tells the output after each tick.
struct ToneTickResult {
  std::uint16_t divisor;  // channel 2 divisor: tone of 1,193,180 / divisor Hz; <= 36 silent
  bool output_on;         // false: the output switches itself off after this tick
  // Whether the program's wait should look again: something it may be waiting for has
  // changed at this tick. Ticks that only count down leave it asleep.
  bool wake_program = true;
};

// The fast timer interrupt while the tone output is on: called once per tone tick
// (2048 cycles) on the output's own thread (the audio callback), never concurrently with
// itself. It must not block, lock or allocate.
class ToneTickHandler {
 public:
  virtual ToneTickResult on_tone_tick() noexcept = 0;

 protected:
  ~ToneTickHandler() = default;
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

  // Shows the display, then sleeps until a key event has been delivered, tone ticks have
  // run, or `deadline` (machine time) has come. It may return early; callers re-check
  // what they wait for. Never spins.
  virtual void wait_until(Cycles deadline) = 0;

  // Switches the tone output on: the handler is called every tone tick from one tone
  // tick after this call until it answers output_on = false or stop_tone_output() is
  // called. Starting an output that is already on changes nothing.
  virtual void start_tone_output(ToneTickHandler& handler) = 0;
  // Switches it off; no tick runs after this returns.
  virtual void stop_tone_output() = 0;
  // Whether the output is on (it turns itself off when the handler says so).
  virtual bool tone_output_on() = 0;

  // The operating system's major version.
  virtual int os_major_version() = 0;
  // An environment setting by exact name; nothing when it is not set.
  virtual std::optional<std::string> environment(const char* name) = 0;
  // Writes to the process's standard output (the refusal texts).
  virtual void write_standard_output(std::string_view text) = 0;
  // Whether `bytes` of memory can be had at start ("Program too big" otherwise).
  virtual bool memory_available(std::size_t bytes) = 0;
};

}  // namespace psr
