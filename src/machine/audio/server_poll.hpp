#pragma once
// ServerPoll: the poll that the audio server's client loop sleeps in, able to let the
// server's messages wait.
//
// While a tune plays, the stream is written far ahead by the output's own clock, yet each
// server asks for more at every request's worth played (some 25 times a second), and the
// asks say nothing the output needs. Batched, the wait ends only for the output's own wake
// signal, for a write that waits for room, or at the loop's timeout (the next look at the
// stream); then whatever the server sent meanwhile is taken in one go, in polls that do not
// sleep, before the next wait. Not batched, it is a plain poll.
//
// Single-threaded: called from the client loop's own thread.
#include <poll.h>

namespace psr {

class ServerPoll {
 public:
  explicit ServerPoll(int wake_fd) : wake_fd_(wake_fd) {}

  void batch(bool batched) {
    batched_ = batched;
    if (!batched) draining_ = false;
  }

  // A poll(2) as the client loop calls it.
  int poll(pollfd* fds, nfds_t count, int timeout_ms);
  // The same, in the form the client library takes.
  static int poll_function(pollfd* fds, unsigned long count, int timeout_ms, void* self);

 private:
  int wake_fd_;
  bool batched_ = false;
  bool draining_ = false;  // a batched wait ended: what came is being taken
};

}  // namespace psr
