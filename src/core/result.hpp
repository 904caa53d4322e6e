#pragma once
// Result<T>: a value, or why there is none, in a few words for the player's message (a
// font file that cannot be read, a window that cannot be made, a trace file refused).
// Result<> carries no value: it tells only whether something worked. A plain value.
#include <optional>
#include <string>
#include <utility>

namespace psr {

// The value of a Result<> that worked.
struct Done {};

template <typename T = Done>
class Result {
 public:
  // Implicit, so that a function returns its value as it is.
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  static Result failure(std::string why) {
    Result result;
    result.why_ = std::move(why);
    return result;
  }

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Why there is no value; empty when there is one.
  const std::string& error() const { return why_; }

 private:
  Result() = default;

  std::optional<T> value_;
  std::string why_;
};

}  // namespace psr
