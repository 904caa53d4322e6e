#pragma once
// ServerLink: the rules of the output's connection to the audio server, on the monotonic
// clock in nanoseconds passed in; no clock is read and nothing waits here.
//
// - Connect at once when the output starts, so that the stream is ready before the first
//   tune; a connected stream that plays nothing costs no wake-up.
// - A connection that fails, or that is given up, is tried again after a back-off that
//   doubles from kFirstRetryNs up to kLongestRetryNs, so that a missing server costs next
//   to nothing and one started later is still found; a connection that comes up resets it.
// - A server that has not answered for kStallNs (a connection that does not come up, or a
//   question about the stream's timing left unanswered) has stalled: it is given up. The
//   question is asked at most every kAskEveryNs while a tune plays, and never otherwise.
// - A tune that wants the server while it is down has it tried at once; while a connection
//   is still being made kSlowConnectNs after it began, it is made again at once, once per
//   tune: an attempt begun while a server was coming up can go unanswered although the
//   server now answers, and it would hold the tune back for the whole stall bound.
//
// Plain value, single-threaded: owned by the thread that speaks to the server.
#include <algorithm>
#include <cstdint>
#include <optional>

namespace psr {

class ServerLink {
 public:
  static constexpr std::int64_t kStallNs = 2'000'000'000;
  static constexpr std::int64_t kFirstRetryNs = 2'000'000'000;
  static constexpr std::int64_t kLongestRetryNs = 60'000'000'000;
  // As often as a playing stream is topped up, so that the question rides on that wake-up.
  static constexpr std::int64_t kAskEveryNs = 500'000'000;
  // A local server answers a connection within milliseconds, a busy one within a few tens.
  static constexpr std::int64_t kSlowConnectNs = 250'000'000;

  enum class State : std::uint8_t { Down, Connecting, Ready };

  State state() const { return state_; }
  bool should_connect(std::int64_t now_ns) const {
    return state_ == State::Down && now_ns >= retry_at_ns_;
  }
  void connecting(std::int64_t now_ns);
  void connected(std::int64_t now_ns);
  // The connection failed or was given up: back off.
  void failed(std::int64_t now_ns);
  // Let go of in good order, or of a device that may simply be opened again: no back-off.
  void closed();
  // A tune wants the server now: a connection that is down is tried at once, back-off or
  // not, so that a server that answers again is heard from the next tune on; one being
  // made is made again once it is slow.
  void wanted_now(std::int64_t now_ns);
  // The connection being made is to be let go of and made again at once.
  bool slow_to_connect(std::int64_t now_ns) const {
    return state_ == State::Connecting && wanted_ && now_ns - since_ns_ >= kSlowConnectNs;
  }
  // Let go of a slow connection: no back-off, since the server was not found wanting.
  void connect_again(std::int64_t now_ns);

  // A question to the server (the stream's timing) may be sent: none is outstanding, and
  // the last was asked long enough ago.
  bool may_ask(std::int64_t now_ns) const {
    return state_ == State::Ready && !asked_ && now_ns - asked_at_ns_ >= kAskEveryNs;
  }
  void asked(std::int64_t now_ns);
  void answered();
  bool stalled(std::int64_t now_ns) const;

  // The next instant at which something here changes by itself (a retry, a stall).
  std::optional<std::int64_t> deadline_ns() const;

 private:
  State state_ = State::Down;
  std::int64_t retry_at_ns_ = 0;
  std::int64_t retry_ns_ = kFirstRetryNs;
  std::int64_t since_ns_ = 0;  // the connection's start, or the outstanding question's
  bool wanted_ = false;        // a tune waits for the connection being made
  bool asked_ = false;
  std::int64_t asked_at_ns_ = INT64_MIN / 2;
};

}  // namespace psr
