// The connection's rules on virtual time: connect at once, back off after failures up to a
// minute, give up a server that stops answering, and come back at once for a tune.
#include "machine/audio/server_link.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace psr {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

// Time is only a number handed to each call, so a minute of back-off is checked without sleeping,
// and both sides of a bound can be tested one nanosecond apart.
TEST(ServerLink, ConnectsAtOnceAndBacksOffDoublingUpToAMinuteUntilItComesUp) {
  ServerLink link;
  std::int64_t now = 5 * kSecond;
  EXPECT_TRUE(link.should_connect(now));
  std::vector<std::int64_t> waits;
  // Eight failures run past the cap: the sixth wait would double from 32 to 64 s but is held at
  // 60, and the two after it show that it stays there.
  for (int attempt = 0; attempt < 8; ++attempt) {
    link.connecting(now);
    link.failed(now);
    const std::int64_t retry_at = *link.deadline_ns();
    EXPECT_FALSE(link.should_connect(retry_at - 1));
    EXPECT_TRUE(link.should_connect(retry_at));
    waits.push_back((retry_at - now) / kSecond);
    // The next attempt starts exactly when the wait ends, so each difference taken above is one
    // back-off alone and not a sum of several.
    now = retry_at;
  }
  EXPECT_EQ(waits, (std::vector<std::int64_t>{2, 4, 8, 16, 32, 60, 60, 60}));
  link.connecting(now);
  link.connected(now);
  EXPECT_EQ(link.deadline_ns(), std::nullopt) << "a ready connection that plays nothing sleeps";
  link.failed(now);
  EXPECT_EQ(*link.deadline_ns() - now, 2 * kSecond) << "the back-off starts again";
  // The failure just before left a 2 s wait pending; closing drops it, so connecting is allowed at
  // the same instant.
  link.closed();
  EXPECT_TRUE(link.should_connect(now)) << "let go of in good order: no back-off";
}

TEST(ServerLink, AServerThatStopsAnsweringHasStalledAfterTwoSeconds) {
  struct Row {
    const char* name;
    bool asked;  // else: the connection never came up
  };
  // Both rows expect the same bound counted from the same start, whether the link waits for an
  // answer or for the connection itself.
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
  // The answer takes away the stall deadline, but the gap between questions still runs from time
  // 0, when the last one was asked.
  answered.answered();
  EXPECT_FALSE(answered.may_ask(ServerLink::kAskEveryNs - 1)) << "not at once again";
  EXPECT_TRUE(answered.may_ask(ServerLink::kAskEveryNs));
  EXPECT_FALSE(answered.stalled(10 * kSecond));
  EXPECT_EQ(answered.deadline_ns(), std::nullopt);
}

TEST(ServerLink, ATuneHasADownServerTriedAtOnceAndASlowConnectionMadeAgainOnce) {
  ServerLink link;
  link.connecting(0);
  link.failed(0);
  // The first failure allows a retry at 2 s; failing again there sets a 4 s wait, until 6 s, so
  // the tune at 3 s falls inside it.
  link.connecting(*link.deadline_ns());
  link.failed(2 * kSecond);
  const std::int64_t tune = 3 * kSecond;
  ASSERT_FALSE(link.should_connect(tune)) << "backing off for 4 s";
  link.wanted_now(tune);
  EXPECT_TRUE(link.should_connect(tune)) << "the back-off is cut short";

  // The attempt the tune began goes unanswered: it is not waited on for the stall bound.
  link.connecting(tune);
  // Asking again a nanosecond into the attempt does not push the deadline back: it still counts
  // from the start of the attempt.
  link.wanted_now(tune + 1);
  EXPECT_EQ(link.deadline_ns(), tune + ServerLink::kSlowConnectNs);
  EXPECT_FALSE(link.slow_to_connect(tune + ServerLink::kSlowConnectNs - 1));
  EXPECT_TRUE(link.slow_to_connect(tune + ServerLink::kSlowConnectNs));
  const std::int64_t again = tune + ServerLink::kSlowConnectNs;
  link.connect_again(again);
  EXPECT_TRUE(link.should_connect(again)) << "made again at once";
  link.connecting(again);
  EXPECT_FALSE(link.slow_to_connect(again + ServerLink::kStallNs - 1))
      << "once per tune: the attempt made again waits out the stall bound";
  EXPECT_TRUE(link.stalled(again + ServerLink::kStallNs));
  link.failed(again + ServerLink::kStallNs);
  // Failures at 0 and 2 s gave waits of 2 and 4 s, so this third one gives 8. Had the remade
  // attempt counted, it would be 16; had the tune cleared the count, 2.
  EXPECT_EQ(*link.deadline_ns() - (again + ServerLink::kStallNs), 8 * kSecond)
      << "the attempt made again did not count as a failure; the stalled one did";

  // Without a tune waiting, a slow connection is left to answer or stall.
  ServerLink quiet;
  quiet.connecting(0);
  EXPECT_FALSE(quiet.slow_to_connect(ServerLink::kStallNs - 1));
  EXPECT_EQ(quiet.deadline_ns(), ServerLink::kStallNs);
}

}  // namespace
}  // namespace psr
