/*
 * Lets one ppoll() sleep on both input and signals by having handlers write signal numbers into a
 * pipe. open() must succeed first; wait() then only tells which side is ready, and take_signals()
 * empties the pipe into flags. Until it is emptied, every later wait() finds it ready and returns
 * at once.
 */
#include "machine/posix/event_wait.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "machine/posix/host_clock.hpp"

namespace psr::posix {
namespace {

void close_fd(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

EventWait::~EventWait() {
  close();
}

bool EventWait::open(int input_fd) noexcept {
  // Opening again drops the earlier pipe. The input descriptor is only borrowed: close() forgets
  // it without closing it.
  close();
  input_fd_ = input_fd;
  int pipe_fds[2];
  // Non-blocking, so that a handler's write to a full pipe returns at once and take_signals() can
  // read until nothing is left.
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    signal_read_fd_ = pipe_fds[0];
    signal_write_fd_ = pipe_fds[1];
  }
  if (signal_read_fd_ < 0) {
    close();
    return false;
  }
  return true;
}

void EventWait::close() noexcept {
  close_fd(signal_read_fd_);
  close_fd(signal_write_fd_);
  input_fd_ = -1;
}

EventWait::Ready EventWait::wait(std::optional<std::int64_t> timeout_ns) noexcept {
  std::array<pollfd, 2> fds{{
      {input_fd_, POLLIN, 0},
      {signal_read_fd_, POLLIN, 0},
  }};
  timespec timeout{};
  if (timeout_ns) {
    // A negative timeout counts as zero, since ppoll() refuses negative times; 1'500'000'000 ns
    // becomes 1 s and 500'000'000 ns.
    const std::int64_t ns = *timeout_ns < 0 ? 0 : *timeout_ns;
    timeout.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
    timeout.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  }
  Ready ready;
  const int count = ppoll(fds.data(), fds.size(), timeout_ns ? &timeout : nullptr, nullptr);
  if (count <= 0) return ready;  // the time ran out, or a signal came (its byte waits)
  ready.input = fds[0].revents != 0;
  ready.signals = fds[1].revents != 0;
  return ready;
}

EventWait::Signals EventWait::take_signals() noexcept {
  Signals signals;
  std::array<unsigned char, 64> bytes{};
  for (;;) {
    const ssize_t count = read(signal_read_fd_, bytes.data(), bytes.size());
    if (count <= 0) {
      // An interrupted read is tried again; an empty pipe (EAGAIN) ends the loop.
      if (count < 0 && errno == EINTR) continue;
      break;
    }
    for (ssize_t i = 0; i < count; ++i) {
      switch (bytes[static_cast<std::size_t>(i)]) {
        case SIGWINCH:
          signals.resized = true;
          break;
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
          signals.stop = true;
          break;
        case SIGCONT:
          signals.continued = true;
          break;
        default:
          break;
      }
    }
  }
  return signals;
}

}  // namespace psr::posix
