// Signals that come right after a continue, while the program takes the terminal again:
// a stop request (SIGTSTP, and SIGTTIN and SIGTTOU sent from outside) is never lost, and
// a fault never finds the terminal raw with nothing armed to give it back. Each row sends
// its signal at delays swept across the first half millisecond after SIGCONT, a fault
// every other run at the moment the terminal is seen raw again instead, as many times as
// it took for the race to show before it was closed: a stop was lost in one run in five
// at least, a fault found the terminal raw in one swept run in forty and in one run in ten
// at least of those sent as the terminal turned raw.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"

namespace psr::e2e {
namespace {

using std::chrono::microseconds;

struct RaceCase {
  int signal_number;
  int runs;
};

std::string describe(const RaceCase& race) {
  return std::string("SIG") + sigabbrev_np(race.signal_number);
}

void PrintTo(const RaceCase& race, std::ostream* out) {
  *out << describe(race);
}

std::string case_name(const testing::TestParamInfo<RaceCase>& info) {
  return describe(info.param);
}

// The delays after SIGCONT: 0 to 500 us in steps of 10, then again from 0.
constexpr int kDelaySteps = 51;
constexpr microseconds kDelayStep{10};
microseconds delay_of_run(int run) {
  return kDelayStep * (run % kDelaySteps);
}

// A stop takes the program milliseconds; one not seen by then was lost.
constexpr Timeout kStopSeenWithin{3'000};
// A row that has gone wrong this often has shown its fault: the rest would only cost time.
constexpr int kFailuresShown = 3;

// Held for the delay rather than slept: a sleep overshoots by more than the whole sweep.
void spin_for(microseconds delay) {
  const auto until = std::chrono::steady_clock::now() + delay;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// What is wrong with the terminal as the program left it; empty when it was given back.
std::string not_given_back(const PtySession& session) {
  if (!same_line_discipline(session.terminal_mode(), session.initial_mode())) {
    return "the line discipline left raw";
  }
  const std::string& output = session.output();
  const std::string tail = output.substr(output.size() > 200 ? output.size() - 200 : 0);
  if (!std::regex_search(tail, give_back_at_end())) return "the output does not end given back";
  return session.cursor().visible ? "" : "the cursor left hidden";
}

// The fault of every other run goes as soon as the terminal is seen raw again: the
// moment the program has taken it, at which the give-back must already be armed.
bool aimed_at_raw_mode(int run) {
  return run % 2 == 1;
}

// Until the terminal's line discipline is raw again, for as long as the sweep at most.
void spin_until_raw(const PtySession& session) {
  const auto until = std::chrono::steady_clock::now() + kDelayStep * (kDelaySteps - 1);
  while ((session.terminal_mode().c_lflag & ICANON) != 0 &&
         std::chrono::steady_clock::now() < until) {
  }
}

// The runs of a row that went wrong, and how.
class RaceRecord {
 public:
  // False once the row has shown enough of them.
  bool failed(int run, const std::string& moment, const std::string& how) {
    failures_ += " run " + std::to_string(run) + " (" + moment + "): " + how + ";";
    return ++failure_count_ < kFailuresShown;
  }
  bool failed(int run, const std::string& how) {
    return failed(run, std::to_string(delay_of_run(run).count()) + " us", how);
  }
  void expect_none(int runs) const {
    EXPECT_EQ(failure_count_, 0) << failure_count_ << " of " << runs << " runs:" << failures_;
  }

 private:
  int failure_count_ = 0;
  std::string failures_;
};

class StopAfterContinue : public testing::TestWithParam<RaceCase> {};

// One program, stopped and continued over and over: each continue is followed by the
// signal, after which the program must stop again with the terminal given back.
TEST_P(StopAfterContinue, IsNeverLost) {
  const RaceCase race = GetParam();
  PtySession session;
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(reach_title(session));
  session.send_signal(SIGTSTP);
  ASSERT_TRUE(session.wait_stopped());
  RaceRecord record;
  int run = 0;
  for (; run < race.runs; ++run) {
    session.send_signal(SIGCONT);
    spin_for(delay_of_run(run));
    session.send_signal(race.signal_number);
    if (!session.wait_stopped(kStopSeenWithin)) {
      const bool go_on = record.failed(run, "not stopped");
      // Stopped once more, so that the next run starts stopped as this one did.
      session.send_signal(SIGTSTP);
      ASSERT_TRUE(session.wait_stopped());
      if (!go_on) break;
      continue;
    }
    const std::string wrong = not_given_back(session);
    if (!wrong.empty() && !record.failed(run, "stopped with " + wrong)) break;
  }
  record.expect_none(run);
}

INSTANTIATE_TEST_SUITE_P(EachStopRequest, StopAfterContinue,
                         testing::Values(RaceCase{SIGTSTP, 100}, RaceCase{SIGTTIN, 100},
                                         RaceCase{SIGTTOU, 100}),
                         case_name);

class FaultAfterContinue : public testing::TestWithParam<RaceCase> {};

// A new program for each run, as the fault ends it: it must die of the fault with the
// terminal given back, wherever the fault finds it in taking the terminal again.
TEST_P(FaultAfterContinue, FindsTheTerminalArmed) {
  const RaceCase race = GetParam();
  const std::string killed = "killed by signal " + std::to_string(race.signal_number);
  RaceRecord record;
  int run = 0;
  for (; run < race.runs; ++run) {
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(reach_title(session));
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_stopped());
    const bool when_raw = aimed_at_raw_mode(run);
    session.send_signal(SIGCONT);
    if (when_raw) {
      spin_until_raw(session);
    } else {
      spin_for(delay_of_run(run));
    }
    session.send_signal(race.signal_number);
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status) << "still running after the fault";
    const std::string moment =
        when_raw ? "raw again" : std::to_string(delay_of_run(run).count()) + " us";
    std::string wrong = not_given_back(session);
    if (describe_status(*status) != killed) wrong = describe_status(*status);
    if (!wrong.empty() && !record.failed(run, moment, wrong)) break;
  }
  record.expect_none(run);
}

INSTANTIATE_TEST_SUITE_P(EachFault, FaultAfterContinue,
                         testing::Values(RaceCase{SIGILL, 80}, RaceCase{SIGTRAP, 80},
                                         RaceCase{SIGABRT, 80}, RaceCase{SIGBUS, 80},
                                         RaceCase{SIGFPE, 80}, RaceCase{SIGSEGV, 80},
                                         RaceCase{SIGSYS, 80}),
                         case_name);

}  // namespace
}  // namespace psr::e2e
