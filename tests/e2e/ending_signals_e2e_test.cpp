// Every signal whose default action ends a process, sent to the built game at the menu,
// during a tune and just after a stop: the terminal is given back, then the process ends
// by that same signal. And a terminal that stops reading cannot keep a signal from
// ending it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"

namespace psr::e2e {
namespace {

enum class Moment { AtTheMenu, DuringATune, JustContinued };

struct EndingCase {
  int signal_number;
  Moment moment;
};

// The system's own table of default actions, not the program's list: every signal but
// those that are ignored, stop or continue by default, SIGKILL (which nothing catches)
// and the two the C library keeps for itself below SIGRTMIN. Of the real-time signals,
// the first two and the last.
std::vector<int> signals_ending_by_default() {
  const std::vector<int> not_ending{SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU,
                                    SIGCONT, SIGCHLD, SIGURG,  SIGWINCH};
  std::vector<int> ending;
  for (int number = 1; number < SIGRTMIN; ++number) {
    if (sigabbrev_np(number) == nullptr) continue;
    if (std::find(not_ending.begin(), not_ending.end(), number) == not_ending.end()) {
      ending.push_back(number);
    }
  }
  for (int number : {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) ending.push_back(number);
  return ending;
}

std::vector<EndingCase> ending_cases() {
  std::vector<EndingCase> cases;
  for (int number : signals_ending_by_default()) {
    cases.push_back({number, Moment::AtTheMenu});
    cases.push_back({number, Moment::DuringATune});
  }
  for (int number : {SIGTERM, SIGHUP, SIGINT}) cases.push_back({number, Moment::JustContinued});
  return cases;
}

std::string signal_name(int number) {
  if (number >= SIGRTMIN) return "RT" + std::to_string(number);
  return sigabbrev_np(number);
}

std::string describe(const EndingCase& ending) {
  const char* moments[] = {"AtTheMenu", "DuringATune", "JustContinued"};
  return signal_name(ending.signal_number) + "_" + moments[static_cast<int>(ending.moment)];
}

void PrintTo(const EndingCase& ending, std::ostream* out) {
  *out << describe(ending);
}

std::string case_name(const testing::TestParamInfo<EndingCase>& info) {
  return describe(info.param);
}

class EndingSignal : public testing::TestWithParam<EndingCase> {};

TEST_P(EndingSignal, GivesTheTerminalBackThenEndsTheProcessByIt) {
  const EndingCase ending = GetParam();
  PtySession session;
  ASSERT_TRUE(session.started());
  switch (ending.moment) {
    case Moment::AtTheMenu:
      ASSERT_TRUE(reach_menu(session));
      break;
    case Moment::DuringATune:
      ASSERT_TRUE(start_opening_tune(session));
      break;
    case Moment::JustContinued:
      // Given back at the stop, taken again as it continues: the signal comes while the
      // program takes the terminal again.
      ASSERT_TRUE(reach_title(session));
      session.send_signal(SIGTSTP);
      ASSERT_TRUE(session.wait_stopped());
      session.send_signal(SIGCONT);
      break;
  }
  session.send_signal(ending.signal_number);
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(describe_status(*status), "killed by signal " + std::to_string(ending.signal_number));
  expect_terminal_given_back(session);
  if (ending.moment == Moment::AtTheMenu) {
    EXPECT_EQ(session.text(2, 19, static_cast<int>(kMenuWelcome.size())), kMenuWelcome)
        << "the menu stays on display";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOne, EndingSignal, testing::ValuesIn(ending_cases()), case_name);

TEST(TerminalThatStopsReading, SignalsStillEndTheProgram) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal_number));
    PtySession session;
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(reach_menu(session));
    ASSERT_TRUE(session.stop_reading());
    // A repaint for the new size finds no room: the program is held in its write.
    session.resize(30, 100);
    session.send_signal(signal_number);
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status) << "held by a terminal that does not read";
    EXPECT_EQ(describe_status(*status), "killed by signal " + std::to_string(signal_number));
    // The give-back's bytes found no room either; the line discipline is put back anyway.
    EXPECT_TRUE(same_line_discipline(session.terminal_mode(), session.initial_mode()));
  }
}

}  // namespace
}  // namespace psr::e2e
