// The connection's rules on virtual time: connect at once, back off after failures up to a
// minute, give up a server that stops answering.
#include "machine/audio/server_link.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace psr {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

TEST(ServerLink, ConnectsAtOnceAndBacksOffDoublingUpToAMinuteUntilItComesUp) {
  ServerLink link;
  std::int64_t now = 5 * kSecond;
  EXPECT_TRUE(link.should_connect(now));
  std::vector<std::int64_t> waits;
  for (int attempt = 0; attempt < 8; ++attempt) {
    link.connecting(now);
    link.failed(now);
    const std::int64_t retry_at = *link.deadline_ns();
    EXPECT_FALSE(link.should_connect(retry_at - 1));
    EXPECT_TRUE(link.should_connect(retry_at));
    waits.push_back((retry_at - now) / kSecond);
    now = retry_at;
  }
  EXPECT_EQ(waits, (std::vector<std::int64_t>{2, 4, 8, 16, 32, 60, 60, 60}));
  link.connecting(now);
  link.connected(now);
  EXPECT_EQ(link.deadline_ns(), std::nullopt) << "a ready connection that plays nothing sleeps";
  link.failed(now);
  EXPECT_EQ(*link.deadline_ns() - now, 2 * kSecond) << "the back-off starts again";
  link.closed();
  EXPECT_TRUE(link.should_connect(now)) << "let go of in good order: no back-off";
}

TEST(ServerLink, AServerThatStopsAnsweringHasStalledAfterTwoSeconds) {
  struct Row {
    const char* name;
    bool asked;  // else: the connection never came up
  };
  for (const Row row : {Row{"a question unanswered", true}, Row{"connecting", false}}) {
    ServerLink link;
    const std::int64_t start = kSecond;
    link.connecting(start);
    if (row.asked) {
      link.connected(start);
      EXPECT_TRUE(link.may_ask(start));
      link.asked(start);
      EXPECT_FALSE(link.may_ask(start + kSecond)) << "one question at a time";
    }
    EXPECT_EQ(link.deadline_ns(), start + ServerLink::kStallNs) << row.name;
    EXPECT_FALSE(link.stalled(start + ServerLink::kStallNs - 1)) << row.name;
    EXPECT_TRUE(link.stalled(start + ServerLink::kStallNs)) << row.name;
  }
  ServerLink answered;
  answered.connecting(0);
  answered.connected(0);
  answered.asked(0);
  answered.answered();
  EXPECT_FALSE(answered.may_ask(ServerLink::kAskEveryNs - 1)) << "not at once again";
  EXPECT_TRUE(answered.may_ask(ServerLink::kAskEveryNs));
  EXPECT_FALSE(answered.stalled(10 * kSecond));
  EXPECT_EQ(answered.deadline_ns(), std::nullopt);
}

}  // namespace
}  // namespace psr
