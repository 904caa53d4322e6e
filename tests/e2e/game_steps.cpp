/*
 * Drives the game by sending keys and waiting for text to appear on its screen. The steps build on
 * one another: the menu needs the tune started, which needs the title, and the first failed wait
 * ends the chain with false. The checks record test failures instead of returning them, and a
 * failed ASSERT leaves only its own helper, so the caller carries on.
 */
#include "e2e/game_steps.hpp"

#include <gtest/gtest.h>

#include <string>

namespace psr::e2e {

const std::regex& give_back_at_end() {
  static const std::regex pattern{R"(\x1b\[\?2026l(\x1b\[<u)?\x1b\[m\x1b\[(\d+);(\d+)H\x1b\[\?7h)"
                                  R"((?:\x1b\[\?1036l)?\x1b\[\?25h$)"};
  return pattern;
}

bool reach_title(PtySession& session) {
  return session.wait_for_text(5, 8, kTitleQuestion);
}

bool start_opening_tune(PtySession& session) {
  if (!reach_title(session)) return false;
  session.send("y");
  // The answer's echo is drawn as the tune starts.
  return session.wait_for_text(5, 63, "Y");
}

bool reach_menu(PtySession& session) {
  if (!start_opening_tune(session)) return false;
  if (!session.wait_until([&] { return session.text(11).find(kPressAKey) != std::string::npos; })) {
    return false;
  }
  session.send(" ");
  return session.wait_for_text(2, 19, kMenuWelcome);
}

void expect_terminal_given_back(const PtySession& session) {
  EXPECT_TRUE(same_line_discipline(session.terminal_mode(), session.initial_mode()));
  std::smatch match;
  const std::string& output = session.output();
  // At most the last 200 bytes are searched. Shorter output is taken from 0, since the unsigned
  // subtraction would wrap. The copy must outlive match, which points into it.
  const std::string tail = output.substr(output.size() > 200 ? output.size() - 200 : 0);
  EXPECT_TRUE(std::regex_search(tail, match, give_back_at_end())) << "output ends: " << tail;
  EXPECT_TRUE(session.cursor().visible);
}

void expect_exited_cleanly(PtySession& session) {
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  EXPECT_TRUE(same_line_discipline(session.terminal_mode(), session.initial_mode()));
}

void expect_quit_from_menu(PtySession& session) {
  session.send("q");
  ASSERT_TRUE(session.wait_for_text(10, 5, kFarewell));
  expect_exited_cleanly(session);
  expect_terminal_given_back(session);
}

}  // namespace psr::e2e
