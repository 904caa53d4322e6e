// The host core's wait on a machine of virtual time: what it tells, shows and sleeps for,
// when it returns, and which keys it hands on, for keys decided on time, late and never.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/host/host_machine.hpp"

namespace psr {
namespace {

// A key as a scripted machine makes it: pressed at one instant, known at a later one (a
// lone Esc from a terminal is known only once its timeout has passed).
struct ScriptedKey {
  Cycles pressed;
  Cycles decided;
  std::uint8_t character;
};

class VirtualClock final : public HostClock {
 public:
  Cycles now() const override { return now_; }
  Cycles cycles_since_local_midnight() const override { return now_; }
  Cycles now_ = 0;
};

class LoggedSpeaker final : public HostSpeaker {
 public:
  explicit LoggedSpeaker(std::vector<std::string>& log) : log_(log) {}
  void change(Cycles, std::uint16_t) override {}
  void withdraw_from(Cycles) override {}
  void tell() override { log_.push_back("tell"); }

 private:
  std::vector<std::string>& log_;
};

class MachineParts {
 protected:
  std::vector<std::string> log_;
  VirtualClock clock_;
  LoggedSpeaker speaker_{log_};
};

// Sleeps straight to the next thing that happens: a key decided, a wake of its own (a
// blink) or the wake the core asked for.
class ScriptedMachine final : private MachineParts, public HostMachine {
 public:
  ScriptedMachine(Cycles start, std::vector<ScriptedKey> keys, std::vector<Cycles> own_wakes)
      : HostMachine(clock_, speaker_), keys_(std::move(keys)), own_wakes_(std::move(own_wakes)) {
    clock_.now_ = start;
  }

  void take_over() override {}
  void give_back() override {}
  void present() override { log_.push_back("present"); }

  const std::vector<std::string>& log() const { return log_; }

 private:
  void prepare_to_wait() override { log_.push_back("prepare"); }

  bool deciding_key_pressed_before(Cycles instant) const override {
    for (const ScriptedKey& key : keys_) {
      if (key.pressed < instant && key.decided > clock_.now_) return true;
    }
    return false;
  }

  void sleep_for_input(Cycles wake_at) override {
    log_.push_back("sleep " +
                   (wake_at == kForever ? std::string("forever") : std::to_string(wake_at)));
    Cycles next = wake_at;
    for (const ScriptedKey& key : keys_) next = std::min(next, key.decided);
    for (const Cycles wake : own_wakes_) next = std::min(next, wake);
    if (next == kForever) throw std::logic_error("slept for ever");
    clock_.now_ = std::max(clock_.now_, next);
    std::erase_if(own_wakes_, [this](Cycles wake) { return wake <= clock_.now_; });
    std::erase_if(keys_, [this](const ScriptedKey& key) {
      if (key.decided > clock_.now_) return false;
      deliver(KeyEvent::character(key.character));
      return true;
    });
  }

  std::vector<ScriptedKey> keys_;
  std::vector<Cycles> own_wakes_;
};

class KeyLog final : public KeyboardHandler {
 public:
  void on_key_event(const KeyEvent& event) override {
    characters += static_cast<char>(event.char_code);
  }
  std::string characters;
};

TEST(HostMachineWait, ReturnsOnAKeyOrTheDeadlineAndWaitsForAKeyPressedBeforeIt) {
  struct Case {
    const char* what;
    Cycles start;
    std::vector<ScriptedKey> keys;
    std::vector<Cycles> own_wakes;
    Cycles deadline;
    Cycles returns_at;
    std::string keys_seen;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"the deadline already past: shown, not slept",
       200,
       {},
       {},
       100,
       200,
       "",
       {"tell", "prepare", "present"}},
      {"nothing comes: sleeps to the deadline",
       0,
       {},
       {},
       100,
       100,
       "",
       {"tell", "prepare", "present", "sleep 100"}},
      {"a key before the deadline ends the wait",
       0,
       {{40, 40, 'a'}},
       {},
       100,
       40,
       "a",
       {"tell", "prepare", "present", "sleep 100"}},
      {"keys known together are handed on together",
       0,
       {{40, 40, 'a'}, {40, 40, 'b'}},
       {},
       100,
       40,
       "ab",
       {"tell", "prepare", "present", "sleep 100"}},
      {"a wake of the machine's own sleeps on",
       0,
       {},
       {30, 60},
       100,
       100,
       "",
       {"tell", "prepare", "present", "sleep 100", "sleep 100", "sleep 100"}},
      {"a key pressed before the deadline and known after it is waited for",
       0,
       {{90, 150, 'e'}},
       {},
       100,
       150,
       "e",
       {"tell", "prepare", "present", "sleep 100", "sleep forever"}},
      {"a key pressed after the deadline is not",
       0,
       {{110, 150, 'e'}},
       {},
       100,
       100,
       "",
       {"tell", "prepare", "present", "sleep 100"}},
      {"no deadline: sleeps with no limit",
       0,
       {{500, 500, 'z'}},
       {},
       kForever,
       500,
       "z",
       {"tell", "prepare", "present", "sleep forever"}},
  };
  for (const Case& c : cases) {
    ScriptedMachine machine(c.start, c.keys, c.own_wakes);
    KeyLog keys;
    machine.set_keyboard_handler(&keys);
    machine.wait_until(c.deadline);
    EXPECT_EQ(machine.now(), c.returns_at) << c.what;
    EXPECT_EQ(keys.characters, c.keys_seen) << c.what;
    EXPECT_EQ(machine.log(), c.log) << c.what;
  }
}

TEST(HostMachineWait, KeysTypedBeforeThereIsAHandlerGoToTheFirstInOrder) {
  ScriptedMachine machine(0, {{10, 10, 'a'}, {20, 20, 'b'}, {30, 30, 'c'}}, {});
  // With no handler a key still ends the wait: the program looks for it once it has one.
  machine.wait_until(100);
  EXPECT_EQ(machine.now(), 10u);
  machine.wait_until(100);
  EXPECT_EQ(machine.now(), 20u);
  KeyLog first;
  machine.set_keyboard_handler(&first);
  EXPECT_EQ(first.characters, "ab");
  KeyLog second;
  machine.set_keyboard_handler(&second);
  machine.wait_until(100);
  EXPECT_EQ(first.characters, "ab");
  EXPECT_EQ(second.characters, "c");
}

}  // namespace
}  // namespace psr
