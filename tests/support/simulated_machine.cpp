/*
 * Runs scripted keys, looks and speaker changes on virtual time, which wait_until() alone moves
 * forward. Keys and looks wait in maps sorted by instant and are removed as they come due. Speaker
 * changes are kept in order of time, and what was heard is worked out from them up to the current
 * instant.
 */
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
    // The cast keeps bytes above 127 from turning negative.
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
  ++give_backs_;
}

std::vector<ToneChange> SimulatedMachine::tone_changes() const {
  std::vector<ToneChange> heard;
  std::uint16_t sounding = kSpeakerOff;
  for (const SpeakerChange& change : sent_) {
    // Stopping here relies on the changes standing in order of time, which change() checks.
    if (change.at > now_) break;
    // Repeats are no change to the ear: 100, 100, off is heard as 100, off.
    if (change.divisor == sounding) continue;
    sounding = change.divisor;
    heard.push_back(change);
  }
  return heard;
}

bool SimulatedMachine::speaker_on() const {
  const std::vector<ToneChange> heard = tone_changes();
  return !heard.empty() && heard.back().divisor != kSpeakerOff;
}

void SimulatedMachine::change(Cycles at, std::uint16_t divisor) {
  // The speaker is told ahead: a change for an instant already past would be heard late.
  if (at < now_) ADD_FAILURE() << "a change for cycle " << at << " came at cycle " << now_;
  if (!sent_.empty() && at < sent_.back().at) {
    ADD_FAILURE() << "a change for cycle " << at << " after one for " << sent_.back().at;
  }
  // Of several changes for one instant only the last one counts.
  if (!sent_.empty() && sent_.back().at == at) sent_.pop_back();
  sent_.push_back({at, divisor});
}

void SimulatedMachine::withdraw_from(Cycles from) {
  if (from < now_) ADD_FAILURE() << "withdrew from cycle " << from << " at cycle " << now_;
  std::erase_if(sent_, [from](const SpeakerChange& change) { return change.at >= from; });
}

bool SimulatedMachine::deliver_due_keys() {
  bool delivered = false;
  while (!script_.empty() && script_.begin()->first <= now_) {
    const KeyEvent event = script_.begin()->second;
    // Taken out before the handler runs, so a handler that scripts more keys cannot disturb this
    // loop. With no handler set the key is lost but still ends the wait.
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

bool SimulatedMachine::key_pressed_before(Cycles instant) const {
  return std::any_of(script_.begin(), script_.end(), [instant](const auto& scripted) {
    // Only events that carry a press time can hold a wait past its deadline.
    return scripted.second.pressed_at && *scripted.second.pressed_at < instant;
  });
}

void SimulatedMachine::wait_until(Cycles deadline) {
  // Sleeps on, as the real wait does, until a key or the deadline; at the deadline, on
  // until every key pressed before it has been decided.
  for (;;) {
    run_due_looks();
    if (deliver_due_keys()) return;
    // With a key pressed at 100 and decided at 150, a wait until 120 runs on to 150 and returns
    // after delivering it.
    Cycles next = key_pressed_before(deadline) ? kForever : deadline;
    if (!script_.empty()) next = std::min(next, script_.begin()->first);
    if (!looks_.empty()) next = std::min(next, looks_.begin()->first);
    if (next == kForever) throw SimulationStalled("waiting for ever with nothing scripted");
    if (next > kTimeLimit) throw SimulationStalled("virtual time limit passed");
    // A deadline already past must not turn the time back.
    now_ = std::max(now_, next);
    run_due_looks();
    // Looks go first, to see the display before the keys change it. A look alone does not end the
    // wait.
    if (deliver_due_keys() || (now_ >= deadline && !key_pressed_before(deadline))) return;
  }
}

}  // namespace psr::test
