// The timed pause on virtual time: how many ticks it lasts, which key presses end it and
// what they leave to read, the durations it refuses, and how often it wakes.
#include "timing/pause.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/program_exit.hpp"
#include "support/simulated_machine.hpp"

namespace psr {
namespace {

constexpr Cycles kTick = kCyclesPerTimerTick;
constexpr Cycles kSecond = kCyclesPerSecond;
// The pause starts this long after the machine, on a tick boundary plus the start phase,
// so that keys can be pressed before it.
constexpr Cycles kPauseStart = 10 * kTick;

// Forwards to the simulated machine and counts the program's waits: each is a wake-up.
class CountingMachine final : public Machine {
 public:
  explicit CountingMachine(test::SimulatedMachine& inner) : inner_(inner) {}
  int waits = 0;

  void take_over() override { inner_.take_over(); }
  void give_back() override { inner_.give_back(); }
  Cycles now() override { return inner_.now(); }
  Cycles cycles_since_local_midnight() override { return inner_.cycles_since_local_midnight(); }
  VideoMemory& video() override { return inner_.video(); }
  void present() override { inner_.present(); }
  void set_keyboard_handler(KeyboardHandler* handler) override {
    inner_.set_keyboard_handler(handler);
  }
  void wait_until(Cycles deadline) override {
    ++waits;
    inner_.wait_until(deadline);
  }
  Speaker& speaker() override { return inner_.speaker(); }

 private:
  test::SimulatedMachine& inner_;
};

// The simulated machine's start time is set before anything reads its clock.
struct StartedMachine {
  explicit StartedMachine(Cycles phase) { simulated.set_start_tick(786'432, phase); }
  test::SimulatedMachine simulated;
};

// A clock that starts `phase` cycles into a tick, brought to the pause start with the
// keyboard listening, so that keys pressed before it have been seen.
struct PauseBench : StartedMachine {
  explicit PauseBench(Cycles phase) : StartedMachine(phase) {
    machine.set_keyboard_handler(&keyboard);
  }
  void press_before(Cycles before_start, KeyEvent event) {
    simulated.press_at(kPauseStart - before_start, event);
  }
  void press_after(Cycles after_start, KeyEvent event) {
    simulated.press_at(kPauseStart + after_start, event);
  }
  // Runs the pause from its start and answers how long it lasted.
  Cycles run_pause(double seconds) {
    while (simulated.now() < kPauseStart) machine.wait_until(kPauseStart);
    machine.waits = 0;
    pause.pause_seconds(seconds);
    return simulated.now() - kPauseStart;
  }
  std::vector<KeyText> keys_left() {
    std::vector<KeyText> keys;
    while (keyboard.key_waiting()) keys.push_back(keyboard.read_key());
    return keys;
  }

  CountingMachine machine{simulated};
  Keyboard keyboard{machine};
  Clock clock{machine};
  Pause pause{keyboard, clock, machine};
};

TEST(Pause, LastsWholeTicksAndEndsAtTheBoundaryAfterAKey) {
  const KeyEvent a = KeyEvent::character('a');
  const KeyEvent b = KeyEvent::character('b');
  const struct {
    const char* name;
    double seconds;
    Cycles phase;           // where in a tick the pause starts
    Cycles key_before = 0;  // 'b' this long before the start; 0 for none
    Cycles key_after = 0;   // `event` this long after the start; 0 for none
    KeyEvent event = KeyEvent::character('a');
    Cycles lasts;
    std::vector<KeyText> left;  // what read_key gives afterwards
  } cases[] = {
      {"1 s from a tick boundary", 1.0, 0, 0, 0, a, 18 * kTick, {}},
      {"1 s from the end of a tick", 1.0, kTick - 1, 0, 0, a, 17 * kTick + 1, {}},
      {"2 s from a tick boundary", 2.0, 0, 0, 0, a, 36 * kTick, {}},
      {"2 s from the end of a tick", 2.0, kTick - 1, 0, 0, a, 35 * kTick + 1, {}},
      {"0.0275 s is one tick", 0.0275, 0, 0, 0, a, kTick, {}},
      {"one tick, begun inside one", 0.0275, 40'000, 0, 0, a, kTick - 40'000, {}},
      {"0 s waits for a key", 0.0, 0, 0, 3 * kSecond, a, 3 * kSecond, {"a"}},
      {"0.02 s is 0 ticks: waits for a key", 0.02, 0, 0, 5 * kSecond, a, 5 * kSecond, {"a"}},
      {"a key ends it at the next boundary", 2.0, 0, 0, 5 * kTick + kTick / 2, a, 6 * kTick, {"a"}},
      {"a key in the last tick changes nothing", 2.0, 0, 0, 35 * kTick + 1, a, 36 * kTick, {"a"}},
      {"a key from before does not count", 1.0, 0, 1000, 0, a, 18 * kTick, {"b"}},
      {"0 s: a key from before does not end it",
       0.0,
       0,
       1000,
       2 * kSecond,
       a,
       2 * kSecond,
       {"b", "a"}},
      {"a press with no code ends it, leaving nothing",
       2.0,
       0,
       0,
       3 * kTick + 100,
       KeyEvent::press_only(),
       4 * kTick,
       {}},
      // 10 s after the start falls in the 183rd tick; the day-long pause ends at its end.
      {"one day is accepted", 86'400.0, 0, 0, 10 * kSecond, a, 183 * kTick, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PauseBench bench(c.phase);
    if (c.key_before != 0) bench.press_before(c.key_before, b);
    if (c.key_after != 0) bench.press_after(c.key_after, c.event);
    EXPECT_EQ(bench.run_pause(c.seconds), c.lasts);
    EXPECT_EQ(bench.keys_left(), c.left);
  }
}

TEST(Pause, RefusesDurationsOutsideOneDayAndLeavesTheKeyDownFlag) {
  for (double seconds : {-0.5, 86'400.01, -0.0000001, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(seconds);
    PauseBench bench(0);
    bench.press_before(1000, KeyEvent::character('b'));
    try {
      bench.run_pause(seconds);
      ADD_FAILURE() << "accepted";
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code, kErrorOutOfRange);
    }
    EXPECT_TRUE(bench.keyboard.key_down());
    EXPECT_EQ(bench.simulated.now(), kPauseStart);
    EXPECT_EQ(bench.machine.waits, 0);
  }
}

// A lone Esc from a terminal is told from the start of a sequence only 50 ms after its
// byte came; it counts from when it came, on either side of the pause's start.
TEST(Pause, AnEscToldLateCountsFromWhenItsByteCame) {
  constexpr Cycles kEscTimeout = kSecond / 20;
  const KeyEvent esc = KeyEvent::character(27);
  const struct {
    const char* name;
    Cycles pressed;  // this long after the pause's start, or before it
    bool before_start;
    Cycles lasts;
  } cases[] = {
      // Pressed before boundary 5 and told after it: the pause ends at boundary 5, which
      // is reached only once the key is told.
      {"during the pause, just before a boundary", 5 * kTick - 100, false,
       5 * kTick - 100 + kEscTimeout},
      {"before the pause, told after its start: it does not end it", 1000, true, 36 * kTick},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PauseBench bench(0);
    const Cycles pressed = c.before_start ? kPauseStart - c.pressed : kPauseStart + c.pressed;
    bench.simulated.press_decided_at(pressed, pressed + kEscTimeout, esc);
    EXPECT_EQ(bench.run_pause(2.0), c.lasts);
    EXPECT_EQ(bench.keys_left(), std::vector<KeyText>{"\x1b"});
  }
}

// A pause sleeps from tick boundary to tick boundary: one wake-up a tick, none between.
TEST(Pause, WakesOnceATick) {
  for (Cycles phase : {Cycles{0}, kTick - 1}) {
    PauseBench bench(phase);
    bench.run_pause(2.0);
    EXPECT_EQ(bench.machine.waits, 36) << "phase " << phase;
  }
  PauseBench keyed(0);
  keyed.press_after(5 * kTick + kTick / 2, KeyEvent::character('a'));
  keyed.run_pause(2.0);
  EXPECT_EQ(keyed.machine.waits, 7) << "6 ticks and the key";
}

}  // namespace
}  // namespace psr
