#include "support/simulated_machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace psr::test {

SimulatedMachine::~SimulatedMachine() {
  if (!looks_.empty()) {
    ADD_FAILURE() << looks_.size() << " look(s) never reached, the first at cycle "
                  << looks_.begin()->first;
  }
}

void SimulatedMachine::type_at(Cycles at, std::string_view keys, Cycles gap) {
  for (char c : keys) {
    press_at(at, KeyEvent::character(static_cast<std::uint8_t>(c)));
    at += gap;
  }
}

std::string SimulatedMachine::row_text(int row) const {
  std::string text;
  for (int column = 0; column < VideoMemory::kColumns; ++column) {
    text += static_cast<char>(video_.at(row - 1, column).character);
  }
  return text;
}

void SimulatedMachine::give_back() {
  stop_tone_output();
  ++give_backs_;
}

bool SimulatedMachine::deliver_due_keys() {
  bool delivered = false;
  while (!script_.empty() && script_.begin()->first <= now_) {
    const KeyEvent event = script_.begin()->second;
    script_.erase(script_.begin());
    if (keyboard_ != nullptr) keyboard_->on_key_event(event);
    delivered = true;
  }
  return delivered;
}

void SimulatedMachine::run_due_looks() {
  while (!looks_.empty() && looks_.begin()->first <= now_) {
    const auto look = std::move(looks_.begin()->second);
    looks_.erase(looks_.begin());
    look();
  }
}

void SimulatedMachine::wait_until(Cycles deadline) {
  // Sleeps on, as the real wait does, until a key, a tick that asks the program to look
  // again, or the deadline.
  for (;;) {
    run_due_looks();
    if (deliver_due_keys()) return;
    Cycles next = deadline;
    if (!script_.empty()) next = std::min(next, script_.begin()->first);
    if (!looks_.empty()) next = std::min(next, looks_.begin()->first);
    if (tone_handler_ != nullptr) next = std::min(next, next_tone_tick_);
    if (next == kForever) throw SimulationStalled("waiting for ever with nothing scripted");
    if (next > kTimeLimit) throw SimulationStalled("virtual time limit passed");
    now_ = std::max(now_, next);
    bool woken = now_ >= deadline;
    if (tone_handler_ != nullptr && next_tone_tick_ <= now_) woken = run_tone_tick() || woken;
    run_due_looks();
    if (deliver_due_keys() || woken) return;
  }
}

void SimulatedMachine::start_tone_output(ToneTickHandler& handler) {
  if (tone_handler_ != nullptr) return;
  tone_handler_ = &handler;
  next_tone_tick_ = now_ + kCyclesPerToneTick;
}

void SimulatedMachine::stop_tone_output() {
  if (tone_handler_ == nullptr) return;
  tone_handler_ = nullptr;
  divisor_ = 0;
  tone_changes_.push_back({now_, 0});
}

bool SimulatedMachine::run_tone_tick() {
  const ToneTickResult result = tone_handler_->on_tone_tick();
  if (!result.output_on) {
    tone_handler_ = nullptr;
    divisor_ = 0;
    tone_changes_.push_back({now_, 0});
    return true;
  }
  if (result.divisor != divisor_) {
    divisor_ = result.divisor;
    tone_changes_.push_back({now_, divisor_});
  }
  next_tone_tick_ += kCyclesPerToneTick;
  return result.wake_program;
}

std::optional<std::string> SimulatedMachine::environment(const char* name) {
  const auto it = environment_.find(name);
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

}  // namespace psr::test
