#include "machine/audio/server_poll.hpp"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace psr {
namespace {

// Two pipes: the output's wake signal and the server's connection, as the client loop
// would hand them to its poll.
class ServerPollTest : public ::testing::Test {
 protected:
  ServerPollTest() {
    EXPECT_EQ(::pipe(wake_), 0);
    EXPECT_EQ(::pipe(server_), 0);
  }
  ~ServerPollTest() override {
    for (int fd : {wake_[0], wake_[1], server_[0], server_[1]}) ::close(fd);
  }

  void server_sends() { ASSERT_EQ(::write(server_[1], "r", 1), 1); }
  void wake() {
    woken_.store(true);
    ASSERT_EQ(::write(wake_[1], "w", 1), 1);
  }

  // Polls as the client loop does, waiting for ever; answers what was ready and whether the
  // wake signal had been given by then.
  struct Ended {
    int ready = 0;
    short wake_events = 0;
    short server_events = 0;
    bool after_the_wake = false;
  };
  std::future<Ended> poll_for_ever(ServerPoll& poll, short server_events = POLLIN) {
    return std::async(std::launch::async, [this, &poll, server_events] {
      poller_.store(static_cast<pid_t>(::syscall(SYS_gettid)));
      std::array<pollfd, 2> fds{pollfd{wake_[0], POLLIN, 0}, pollfd{server_[0], server_events, 0}};
      if (server_events == POLLOUT) fds[1].fd = server_[1];
      Ended ended;
      ended.ready = poll.poll(fds.data(), fds.size(), -1);
      ended.after_the_wake = woken_.load();
      ended.wake_events = fds[0].revents;
      ended.server_events = fds[1].revents;
      return ended;
    });
  }

  // Returns once the poll has ended, or once its thread is seen asleep in poll(): the wake
  // given after that ends a wait that did not end by itself.
  void until_asleep_or_ended(const std::future<Ended>& waiting) const {
    for (;;) {
      if (waiting.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) return;
      const pid_t thread = poller_.load();
      long call = -1;
      if (thread != 0 &&
          std::ifstream("/proc/self/task/" + std::to_string(thread) + "/syscall") >> call &&
          (call == SYS_poll || call == SYS_ppoll)) {
        return;
      }
    }
  }

  int wake_[2]{};
  int server_[2]{};
  std::atomic<bool> woken_{false};
  std::atomic<pid_t> poller_{0};
};

TEST_F(ServerPollTest, UnbatchedTheServersMessageEndsTheWait) {
  ServerPoll poll(wake_[0]);
  server_sends();
  const Ended ended = poll_for_ever(poll).get();
  EXPECT_EQ(ended.ready, 1);
  EXPECT_EQ(ended.server_events, POLLIN);
  EXPECT_FALSE(ended.after_the_wake);
}

TEST_F(ServerPollTest, BatchedTheServersMessagesWaitForTheWakeAndAreThenTaken) {
  ServerPoll poll(wake_[0]);
  poll.batch(true);
  server_sends();
  std::future<Ended> waiting = poll_for_ever(poll);
  until_asleep_or_ended(waiting);
  wake();
  const Ended ended = waiting.get();
  EXPECT_TRUE(ended.after_the_wake) << "the server's message ended the batched wait";
  EXPECT_EQ(ended.ready, 2);
  EXPECT_EQ(ended.wake_events, POLLIN);
  EXPECT_EQ(ended.server_events, POLLIN) << "what the server sent is reported with the wake";

  // Taking what came goes on without sleeping while the server has more.
  char byte = 0;
  ASSERT_EQ(::read(wake_[0], &byte, 1), 1);
  woken_.store(false);
  waiting = poll_for_ever(poll);
  until_asleep_or_ended(waiting);
  wake();  // for a poll that slept, which is wrong
  const Ended taking = waiting.get();
  EXPECT_FALSE(taking.after_the_wake) << "slept with the server's message waiting";
  EXPECT_EQ(taking.server_events, POLLIN);
}

TEST_F(ServerPollTest, BatchedAWriteWaitingForRoomEndsTheWait) {
  ServerPoll poll(wake_[0]);
  poll.batch(true);
  const Ended ended = poll_for_ever(poll, POLLOUT).get();
  EXPECT_FALSE(ended.after_the_wake);
  EXPECT_EQ(ended.server_events, POLLOUT);
}

TEST_F(ServerPollTest, BatchedTheLoopsTimeoutStillEndsTheWait) {
  ServerPoll poll(wake_[0]);
  poll.batch(true);
  server_sends();
  std::array<pollfd, 2> fds{pollfd{wake_[0], POLLIN, 0}, pollfd{server_[0], POLLIN, 0}};
  EXPECT_EQ(poll.poll(fds.data(), fds.size(), 0), 1);
  EXPECT_EQ(fds[1].revents, POLLIN) << "a look that is due takes what the server sent";
}

}  // namespace
}  // namespace psr
