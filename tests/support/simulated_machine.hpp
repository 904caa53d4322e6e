#pragma once
// SimulatedMachine: the Machine on virtual time, for tests. Time is counted in timer input
// cycles and only moves inside wait_until(), straight to the next thing that happens: a
// scripted key event or the deadline. Key events are scripted at chosen instants; the
// display is read straight from the video memory; the speaker's changes are heard as
// their instants come, and what was heard is recorded.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/machine.hpp"

namespace psr::test {

// Thrown when the program waits with nothing left that could ever wake it.
struct SimulationStalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A change of the speaker as heard: divisor kSpeakerOff when the output switched off.
using ToneChange = SpeakerChange;

class SimulatedMachine final : public Machine, public Speaker {
 public:
  // Virtual time limit: a program still running after this much is taken as hung.
  static constexpr Cycles kTimeLimit = 2 * 86400 * kCyclesPerSecond;

  SimulatedMachine() = default;
  // A look that the program never reached is a failed expectation.
  ~SimulatedMachine() override;
  SimulatedMachine(const SimulatedMachine&) = delete;
  SimulatedMachine& operator=(const SimulatedMachine&) = delete;

  // Script.
  void set_start_tick(std::uint32_t ticks_since_midnight, Cycles phase = 0) {
    start_since_midnight_ = ticks_since_midnight * kCyclesPerTimerTick + phase;
  }
  void press_at(Cycles at, KeyEvent event) { script_.emplace(at, event); }
  // A key pressed at `pressed` that the machine could tell only at `decided`, as a lone
  // Esc from a terminal.
  void press_decided_at(Cycles pressed, Cycles decided, KeyEvent event) {
    event.pressed_at = pressed;
    script_.emplace(decided, event);
  }
  // Each character of `keys` as an ordinary key, `gap` apart from `at` on.
  void type_at(Cycles at, std::string_view keys, Cycles gap = kCyclesPerSecond / 10);
  // Runs `look` when virtual time reaches `at` inside a wait (before the keys of that
  // instant), so a test can see the display as the player would then.
  void look_at(Cycles at, std::function<void()> look) { looks_.emplace(at, std::move(look)); }

  // What happened. The speaker's changes heard up to now, each where it changed what
  // sounds.
  std::vector<ToneChange> tone_changes() const;
  // Whether the output is on now.
  bool speaker_on() const;
  bool taken_over() const { return taken_over_; }
  int give_backs() const { return give_backs_; }
  std::size_t pending_key_events() const { return script_.size(); }
  // Row 1..25 of the display as its bytes.
  std::string row_text(int row) const;

  // Machine.
  void take_over() override { taken_over_ = true; }
  void give_back() override;
  Cycles now() override { return now_; }
  Cycles cycles_since_local_midnight() override { return start_since_midnight_ + now_; }
  VideoMemory& video() override { return video_; }
  const VideoMemory& video() const { return video_; }
  void present() override {}
  void set_keyboard_handler(KeyboardHandler* handler) override { keyboard_ = handler; }
  void wait_until(Cycles deadline) override;
  Speaker& speaker() override { return *this; }

  // Speaker.
  void change(Cycles at, std::uint16_t divisor) override;
  void withdraw_from(Cycles from) override;

 private:
  bool deliver_due_keys();
  bool key_pressed_before(Cycles instant) const;
  void run_due_looks();

  Cycles now_ = 0;
  Cycles start_since_midnight_ = 12 * 3600 * kCyclesPerSecond;
  std::multimap<Cycles, KeyEvent> script_;
  std::multimap<Cycles, std::function<void()>> looks_;
  KeyboardHandler* keyboard_ = nullptr;
  VideoMemory video_{};
  // Every change the speaker was given and still holds, heard or still to come.
  std::vector<SpeakerChange> sent_;
  bool taken_over_ = false;
  int give_backs_ = 0;
};

}  // namespace psr::test
