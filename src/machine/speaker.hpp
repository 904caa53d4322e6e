#pragma once
// Speaker: timer channel 2 and the speaker gate, as the tone queue drives them.
//
// Every change is given with the exact instant (machine time, timer cycles) at which it
// takes effect, and is given before that instant: the queue knows when each stored note
// starts and ends the moment it stores it. So the speaker can sound each change on time
// however long the program sleeps, and whoever renders the sound never runs game code.
//
// Called on the program's thread only.
#include <cstdint>

#include "machine/cycles.hpp"

namespace psr {

// A divisor of this or less gives 33,144 Hz or more, above hearing: the output is silent.
inline constexpr std::uint16_t kSilentDivisor = 36;
// The gate is off: the output is off and the timer back at its standard rate.
inline constexpr std::uint16_t kSpeakerOff = 0;

struct SpeakerChange {
  Cycles at;
  std::uint16_t divisor;  // 1,193,180 / divisor Hz; kSilentDivisor or less: silent;
                          // kSpeakerOff: the output switched off
  friend bool operator==(const SpeakerChange&, const SpeakerChange&) = default;
};

class Speaker {
 public:
  // From `at` on the speaker does what `divisor` says. Changes come in order of time;
  // one at the same instant as the one before replaces it.
  virtual void change(Cycles at, std::uint16_t divisor) = 0;
  // Takes back every change at `from` or later: what was sent ahead and is not to be
  // heard after all (a tune that goes on where its end was foreseen, a reset).
  virtual void withdraw_from(Cycles from) = 0;

 protected:
  ~Speaker() = default;
};

}  // namespace psr
