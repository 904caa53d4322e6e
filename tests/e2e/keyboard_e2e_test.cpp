// Keys as a terminal really sends them, through the built game in a pseudo-terminal: what
// the PC has no code for still counts as a press, and a control string on input (a
// terminal's answer meant for another program) is no key at all.
#include <gtest/gtest.h>

#include <string>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"

namespace psr::e2e {
namespace {

using namespace std::chrono_literals;

// A colour answer (its "rgb" has the r of Rock), a window title answer (its text the y of
// Yes and the n of No) and a version answer, each as a terminal ends it.
const std::string kStrayAnswers =
    "\x1b]11;rgb:0000/0000/0000\x07"
    "\x1b]lyes or no\x1b\\"
    "\x1bP>|xterm(388)\x1b\\";

TEST(Keyboard, ControlStringsDoNothingAndAKeyWithoutACodeStillPresses) {
  PtySession session;
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  ASSERT_TRUE(session.wait_until([&] { return session.cursor() == Cursor{5, 63, true}; }));
  session.send(kStrayAnswers);
  session.read_for(300ms);
  ASSERT_FALSE(session.wait_exit(0ms)) << "the title took a string for an answer";
  EXPECT_EQ(session.text(5, 63, 1), " ");
  EXPECT_EQ(session.cursor(), (Cursor{5, 63, true}));

  session.send("y");
  ASSERT_TRUE(session.wait_for_text(11, 8, kPressAKey));
  session.send("\xe2\x82\xac");  // the euro sign: no code page 437 character
  ASSERT_TRUE(session.wait_for_text(2, 19, kMenuWelcome));

  session.send(kStrayAnswers);
  session.read_for(300ms);
  EXPECT_EQ(session.text(2, 19, static_cast<int>(kMenuWelcome.size())), kMenuWelcome);
  EXPECT_EQ(session.output().find("You chose"), std::string::npos) << "the menu took a choice";

  session.send("q");
  expect_exited_cleanly(session);
}

TEST(Keyboard, ACyrillicLetterEndsPressAKeyToPlay) {
  PtySession session;
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  session.send("y");
  ASSERT_TRUE(session.wait_for_text(11, 8, kPressAKey));
  session.send("\xd0\xb4");  // Cyrillic de
  ASSERT_TRUE(session.wait_for_text(2, 19, kMenuWelcome));
  session.send("q");
  expect_exited_cleanly(session);
}

TEST(Keyboard, CsiTwentyNineIsReadAsTheTerminalNamedByTermSendsIt) {
  // xterm's Menu key: no PC key, so the title question goes on waiting.
  PtySession xterm;
  ASSERT_TRUE(xterm.wait_for_text(5, 8, kTitleQuestion));
  xterm.send("\x1b[29~");
  xterm.read_for(300ms);
  ASSERT_FALSE(xterm.wait_exit(0ms));
  xterm.send("n");
  expect_exited_cleanly(xterm);

  // rxvt's Shift+F6: scan code 89, which the question counts as an answer and not as Y.
  SessionOptions options;
  options.environment = {{"TERM", "rxvt-unicode-256color"}};
  PtySession rxvt(options);
  ASSERT_TRUE(rxvt.wait_for_text(5, 8, kTitleQuestion));
  rxvt.send("\x1b[29~");
  expect_exited_cleanly(rxvt);
}

}  // namespace
}  // namespace psr::e2e
