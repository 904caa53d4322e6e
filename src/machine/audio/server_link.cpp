/*
 * Keeps the state of one server connection, with every instant passed in by the caller. An attempt
 * runs from connecting() to connected() or failed(), and deadline_ns() tells when to look again.
 * The start of an attempt and of a question share since_ns_, which works because a question counts
 * only once the connection is Ready.
 */
#include "machine/audio/server_link.hpp"

#include <algorithm>

namespace psr {

void ServerLink::connecting(std::int64_t now_ns) {
  state_ = State::Connecting;
  since_ns_ = now_ns;
  asked_ = false;
  // Cleared for each attempt, so one tune forces at most one restart.
  wanted_ = false;
}

void ServerLink::wanted_now(std::int64_t now_ns) {
  if (state_ == State::Down) retry_at_ns_ = std::min(retry_at_ns_, now_ns);
  if (state_ == State::Connecting) wanted_ = true;
}

void ServerLink::connect_again(std::int64_t now_ns) {
  state_ = State::Down;
  retry_at_ns_ = now_ns;
}

void ServerLink::connected(std::int64_t now_ns) {
  state_ = State::Ready;
  since_ns_ = now_ns;
  retry_ns_ = kFirstRetryNs;
}

void ServerLink::failed(std::int64_t now_ns) {
  state_ = State::Down;
  asked_ = false;
  // The wait is taken before it doubles: failures in a row wait 2, 4, 8, 16, 32, then 60 s.
  retry_at_ns_ = now_ns + retry_ns_;
  retry_ns_ = std::min(2 * retry_ns_, kLongestRetryNs);
}

void ServerLink::closed() {
  state_ = State::Down;
  asked_ = false;
  retry_at_ns_ = 0;
}

void ServerLink::asked(std::int64_t now_ns) {
  asked_ = true;
  since_ns_ = now_ns;
  asked_at_ns_ = now_ns;
}

void ServerLink::answered() {
  asked_ = false;
}

bool ServerLink::stalled(std::int64_t now_ns) const {
  const bool waiting = state_ == State::Connecting || (state_ == State::Ready && asked_);
  return waiting && now_ns - since_ns_ >= kStallNs;
}

std::optional<std::int64_t> ServerLink::deadline_ns() const {
  switch (state_) {
    case State::Down:
      return retry_at_ns_;
    case State::Connecting:
      return since_ns_ + (wanted_ ? kSlowConnectNs : kStallNs);
    case State::Ready:
      if (asked_) return since_ns_ + kStallNs;
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace psr
