// The signals the handlers report to the program's wait, as the wait reads them: every
// stop request is one, and a continue cancels a stop request only from a later reading,
// as within one reading the two may have come in either order.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machine/posix/event_wait.hpp"

namespace psr {
namespace {

using Signals = posix::EventWait::Signals;

std::string describe(const Signals& signals) {
  std::string out;
  if (signals.resized) out += "resized ";
  if (signals.stop) out += "stop ";
  if (signals.continued) out += "continued ";
  return out.empty() ? "nothing" : out;
}

// The handlers' bytes, in readings one after another, as the wait takes them.
Signals read_in_turn(const std::vector<std::vector<int>>& readings) {
  posix::EventWait wait;
  EXPECT_TRUE(wait.open(STDIN_FILENO));
  Signals taken;
  for (const std::vector<int>& reading : readings) {
    for (const int number : reading) {
      const auto byte = static_cast<unsigned char>(number);
      EXPECT_EQ(write(wait.signal_notify_fd(), &byte, 1), 1);
    }
    taken.then(wait.take_signals());
  }
  return taken;
}

TEST(EventWaitSignals, StopRequestsAndContinuesCountAsTheyCame) {
  const struct {
    const char* what;
    std::vector<std::vector<int>> readings;
    std::string taken;
  } cases[] = {
      {"a stop request", {{SIGTSTP}}, "stop "},
      {"input asked for from outside", {{SIGTTIN}}, "stop "},
      {"output asked for from outside", {{SIGTTOU}}, "stop "},
      {"a continue", {{SIGCONT}}, "continued "},
      {"a resize", {{SIGWINCH}}, "resized "},
      {"a continue after a stop request", {{SIGTSTP}, {SIGCONT}}, "continued "},
      {"a stop request after a continue", {{SIGCONT}, {SIGTSTP}}, "stop continued "},
      {"both in one reading", {{SIGCONT, SIGTSTP}}, "stop continued "},
      {"both in one reading, the other way", {{SIGTSTP, SIGCONT}}, "stop continued "},
      {"a resize kept across readings", {{SIGWINCH}, {SIGCONT}}, "resized continued "},
      {"nothing", {{}}, "nothing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(read_in_turn(c.readings)), c.taken) << c.what;
  }
}

}  // namespace
}  // namespace psr
