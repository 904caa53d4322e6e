#pragma once
// The host core's clock and speaker on a POSIX system: machine time from CLOCK_MONOTONIC,
// counted from the machine's construction, the time of day from the system's clock and
// time zone, and the speaker through the tone output (the audio server, or SDL's device).
//
// The terminal and the window machines take DesktopHost as a base listed before
// HostMachine, so that the clock and the speaker are made before the core that is handed
// them and go after it. Constructing them starts no thread: the machine starts the speaker
// when it takes over. The program's thread; the tone output keeps a thread of its own.
#include <cstdint>

#include "machine/audio/tone_output.hpp"
#include "machine/host/host_machine.hpp"
#include "machine/posix/host_clock.hpp"

namespace psr {

class DesktopClock final : public HostClock {
 public:
  Cycles now() const override { return clock_.now(); }
  Cycles cycles_since_local_midnight() const override {
    return posix::cycles_since_local_midnight();
  }
  // The same clock in nanoseconds, for the machine's own timeouts.
  std::int64_t ns() const { return clock_.ns(); }
  const posix::MonotonicClock& monotonic() const { return clock_; }

 private:
  posix::MonotonicClock clock_;
};

class DesktopSpeaker final : public HostSpeaker {
 public:
  explicit DesktopSpeaker(const posix::MonotonicClock& clock) : output_(clock) {}

  void change(Cycles at, std::uint16_t divisor) override { output_.change(at, divisor); }
  void withdraw_from(Cycles from) override { output_.withdraw_from(from); }
  void tell() override { output_.tell(); }

  void start() { output_.start(); }
  // Lets the last sound play out (bounded); the speaker is silent afterwards.
  void stop() { output_.stop(); }

 private:
  ToneOutput output_;
};

class DesktopHost {
 protected:
  DesktopClock clock_;
  DesktopSpeaker speaker_{clock_.monotonic()};
};

}  // namespace psr
