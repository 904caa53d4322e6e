#pragma once
// Runtime: the one instance of every service of the system for one run of the program,
// on one machine. The program start creates it; everything else is passed it by
// reference, so a test can build a fresh one on a simulated machine. No mutable globals.
// The services reach the machine; the game, which is passed the runtime, never does.
#include "console/keyboard.hpp"
#include "console/text_screen.hpp"
#include "machine/machine.hpp"
#include "music/music_state.hpp"
#include "music/tone_queue.hpp"
#include "timing/clock.hpp"
#include "timing/pause.hpp"
#include "timing/random_source.hpp"

namespace psr {

struct Runtime {
  explicit Runtime(Machine& machine)
      : keyboard(machine),
        screen(machine.video(), keyboard),
        clock(machine),
        pause(keyboard, clock, machine),
        tones(machine, clock) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Keyboard keyboard;
  TextScreen screen;
  Clock clock;
  Pause pause;
  ToneQueue tones;
  MusicState music;
  RandomSource random;
};

}  // namespace psr
