#include "machine/audio/server_poll.hpp"

#include <array>

namespace psr {
namespace {

// The client loop polls its own wake-up pipe, the connection, and the shared ring's signals.
constexpr nfds_t kMostWatched = 16;

}  // namespace

int ServerPoll::poll_function(pollfd* fds, unsigned long count, int timeout_ms, void* self) {
  return static_cast<ServerPoll*>(self)->poll(fds, static_cast<nfds_t>(count), timeout_ms);
}

int ServerPoll::poll(pollfd* fds, nfds_t count, int timeout_ms) {
  if (!batched_ || count > kMostWatched) return ::poll(fds, count, timeout_ms);
  if (draining_) {
    const int ready = ::poll(fds, count, 0);
    if (ready != 0) return ready;
    draining_ = false;
  }
  std::array<pollfd, kMostWatched> watched{};
  for (nfds_t i = 0; i < count; ++i) {
    watched[i] = fds[i];
    if (fds[i].fd != wake_fd_) watched[i].events &= POLLOUT;
    // poll() passes over a negative descriptor.
    if (watched[i].events == 0) watched[i].fd = -1;
  }
  const int ready = ::poll(watched.data(), count, timeout_ms);
  if (ready < 0) return ready;
  draining_ = true;
  return ::poll(fds, count, 0);
}

}  // namespace psr
