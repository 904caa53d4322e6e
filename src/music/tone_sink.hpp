#pragma once
// ToneSink: where the music interpreter hands its tone events. The tone queue is the one
// the program uses; tests and the fuzzer give the interpreter sinks of their own.
// Called on the program's thread only.
#include "music/tone_event.hpp"

namespace psr {

class ToneSink {
 public:
  // Returns once the event is stored; may wait for room.
  virtual void enqueue(const ToneEvent& event) = 0;
  // Returns when nothing is waiting any more and the tone now sounding has at most
  // 10 ticks left (its silence is not waited for).
  virtual void wait_nearly_done() = 0;

 protected:
  ~ToneSink() = default;
};

}  // namespace psr
