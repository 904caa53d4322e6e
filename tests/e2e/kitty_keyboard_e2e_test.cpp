// The kitty keyboard handshake of the terminal machine alone (the probe): the flags are
// pushed only when the terminal answers their query before the device attributes, popped
// on the way out, and pushed again after a stop.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>

#include "e2e/pty_session.hpp"

namespace psr::e2e {
namespace {

constexpr std::string_view kQueries = "\x1b[?u\x1b[c";
constexpr std::string_view kPush = "\x1b[>27u";
constexpr std::string_view kPop = "\x1b[<u";
constexpr std::string_view kKittyAnswer = "\x1b[?0u";
constexpr std::string_view kDeviceAttributes = "\x1b[?62;22c";

SessionOptions probe(bool speaks_kitty_keyboard) {
  SessionOptions options;
  options.program = PSR_PROBE_PATH;
  options.speaks_kitty_keyboard = speaks_kitty_keyboard;
  return options;
}

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

bool output_has_after(PtySession& session, std::string_view wanted, std::size_t from) {
  return session.wait_until(
      [&] { return session.output().find(wanted, from) != std::string::npos; });
}

TEST(TerminalMachineKitty, PushedWhenTheTerminalAnswersTheFlagsFirstAndPoppedAtTheEnd) {
  PtySession session(probe(true));
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(output_has_after(session, kPush, 0));

  // Stopped, the terminal is given back with the flags popped; continued, they are
  // pushed again.
  const std::size_t before_stop = session.output().size();
  session.send_signal(SIGTSTP);
  ASSERT_TRUE(session.wait_stopped());
  ASSERT_TRUE(output_has_after(session, kPop, before_stop));
  const std::size_t before_continue = session.output().size();
  session.send_signal(SIGCONT);
  ASSERT_TRUE(output_has_after(session, kPush, before_continue));

  session.send("\x1b[113u");  // q, as the kitty protocol reports it
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  const std::string& output = session.output();
  EXPECT_EQ(count_of(output, kPush), 2U);
  EXPECT_EQ(count_of(output, kPop), 2U);
  EXPECT_GT(output.rfind(kPop), output.rfind(kPush));
}

TEST(TerminalMachineKitty, NothingPushedWhenOnlyTheDeviceAttributesCome) {
  PtySession session(probe(false));
  ASSERT_TRUE(session.started());
  // The terminal's own answers are held back: the test answers for it.
  session.hold_answers();
  ASSERT_TRUE(output_has_after(session, kQueries, 0));
  // The attributes settle it; a flags answer after them is not taken as a yes.
  session.send(std::string{kDeviceAttributes} + std::string{kKittyAnswer} + "q");
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  EXPECT_EQ(count_of(session.output(), "\x1b[>"), 0U);
  EXPECT_EQ(count_of(session.output(), kPop), 0U);
}

}  // namespace
}  // namespace psr::e2e
