#pragma once
// HostMachine: what every real machine shares, whatever shows its picture and reads its
// keys. It holds the video memory, the keyboard handler and the keys typed before there
// was one, and it is handed the host's clock and speaker. Its wait is the one skeleton of
// every machine:
//
//   1. the speaker is handed what it was told since the last wait (HostSpeaker::tell),
//   2. the machine gets ready (prepare_to_wait) and shows the video memory (present),
//   3. it sleeps for input (sleep_for_input) until a key has been delivered or the
//      deadline has come; a key pressed before the deadline and still being told apart
//      (deciding_key_pressed_before) is waited for past it.
//
// A machine adds only its display (present()) and its input (sleep_for_input(), which
// hands every key it makes to deliver()), and takes over and gives back what it uses.
//
// Nothing here touches the host's system: the clock and the speaker are interfaces the
// machine hands in, so that a host without POSIX, an audio server or SDL (a browser) shares
// the same core. Interfaces rather than templates: the core is compiled and tested once,
// with plain fakes, and its few virtual calls come around sleeps, never per cell or sample.
//
// Threads: the program's one thread, as Machine.
#include <cstdint>
#include <vector>

#include "machine/machine.hpp"

namespace psr {

// Machine time and the time of day, as the host tells them. Machine time never goes back.
class HostClock {
 public:
  virtual Cycles now() const = 0;
  // The local time of day in cycles since local midnight.
  virtual Cycles cycles_since_local_midnight() const = 0;

 protected:
  ~HostClock() = default;
};

// The speaker as the host sounds it: told each change ahead of its instant (Speaker), and
// handed what was told as a whole each time the program waits, so that its output never
// sees half of a tune's store.
class HostSpeaker : public Speaker {
 public:
  virtual void tell() = 0;

 protected:
  ~HostSpeaker() = default;
};

class HostMachine : public Machine {
 public:
  Cycles now() final { return host_clock_.now(); }
  Cycles cycles_since_local_midnight() final { return host_clock_.cycles_since_local_midnight(); }
  VideoMemory& video() final { return video_; }
  const VideoMemory& video() const { return video_; }
  // Keys typed before there was a handler go to the first one, in the order typed.
  void set_keyboard_handler(KeyboardHandler* handler) final;
  void wait_until(Cycles deadline) final;
  Speaker& speaker() final { return host_speaker_; }

  // After the program's end: keeps the last picture until the player dismisses it, where
  // it would go with the process otherwise (a window). A terminal keeps it by itself.
  virtual void show_until_dismissed() {}

 protected:
  // The clock and the speaker outlive the core: a machine keeps them in a base of its own,
  // listed before this one.
  HostMachine(const HostClock& clock, HostSpeaker& speaker)
      : host_clock_(clock), host_speaker_(speaker) {}
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  // Sleeps until input has come or `wake_at` (machine time; kForever: no limit), takes
  // what came and hands each key it makes to deliver(). It may return early, with or
  // without keys; it may wake for reasons of its own (a blink, a terminal's answer).
  virtual void sleep_for_input(Cycles wake_at) = 0;
  // Whether input that began before `instant` is still being told apart (a lone Esc from
  // a terminal), so that the wait for `instant` goes on until the key is known. A machine
  // that answers true wakes for the decision by itself, within a bound of its own.
  virtual bool deciding_key_pressed_before(Cycles /*instant*/) const { return false; }
  // Called at the start of every wait, before the display is shown.
  virtual void prepare_to_wait() {}

  // A key as the keyboard interrupt sees it: to the handler, or kept for the first one.
  void deliver(const KeyEvent& key);

 private:
  const HostClock& host_clock_;
  HostSpeaker& host_speaker_;
  VideoMemory video_{};
  KeyboardHandler* keyboard_ = nullptr;
  std::vector<KeyEvent> typed_ahead_;
  // Counts every key delivered, so that a wait can tell whether its sleep brought one.
  std::uint64_t keys_delivered_ = 0;
};

}  // namespace psr
