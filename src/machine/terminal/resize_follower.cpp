#include "machine/terminal/resize_follower.hpp"

namespace psr {

bool ResizeFollower::resized(std::int64_t now_ms) {
  if (waiting_) {
    resized_again_ = true;
    return false;
  }
  waiting_ = true;
  resized_again_ = false;
  asked_ms_ = now_ms;
  return true;
}

ResizeFollower::Outcome ResizeFollower::answered(int cursor_row, std::int64_t now_ms) {
  if (!waiting_) return {};
  if (resized_again_) {
    // The answer may predate that resize; as nothing was written, the next one tells
    // everything both resizes moved.
    resized_again_ = false;
    asked_ms_ = now_ms;
    return {true, 0};
  }
  waiting_ = false;
  return {false, cursor_row > parked_row_ ? cursor_row - parked_row_ : 0};
}

std::optional<std::int64_t> ResizeFollower::deadline_ms() const {
  if (!waiting_) return std::nullopt;
  return asked_ms_ + kAnswerMs;
}

}  // namespace psr
