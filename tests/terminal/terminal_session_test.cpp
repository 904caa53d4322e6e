// The take-over's questions and what the answers decide; what a resize's answer says was
// pulled back.
#include "machine/terminal/terminal_session.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/terminal/resize_follower.hpp"

namespace psr {
namespace {

// Builds an input as the decoder would deliver it. The two numbers mean what the kind makes of
// them: row and column for a cursor position, mode number and state for a mode report.
DecodedInput report(DecodedInput::Kind kind, std::uint32_t first, std::uint32_t second) {
  DecodedInput input;
  input.kind = kind;
  input.report = {first, second};
  return input;
}
const DecodedInput kAttributes{DecodedInput::Kind::PrimaryDeviceAttributes, {}, {}};

// The order matters: the attributes request goes last, so its answer closes the round and whatever
// was not answered before it counts as unanswered.
TEST(TerminalSession, QuestionsAskTheCursorAndEachGameModeBeforeTheAttributes) {
  EXPECT_EQ(TerminalSession::questions(), "\x1b[6n\x1b[?7$p\x1b[?1036$p\x1b[?25$p\x1b[?u\x1b[c");
}

// Lines are pushed by newlines sent from the bottom row, since only there does a newline scroll
// the page. With the cursor at row 4, column 1, three lines stand above it, so three newlines
// follow the move to row 30. A blank page needs no newline and skips the move.
TEST(TerminalSession, TheLinesAboveTheCursorGoIntoTheScrollback) {
  struct Case {
    const char* name;
    std::uint32_t row, column;  // the cursor as reported; 0: no report
    std::string bytes;
  };
  // 80 columns by 30 rows; the 30 is both the bottom row addressed and the most newlines sent, so
  // a reported row 99 still gives 30.
  const TerminalSize size{80, 30};
  const std::vector<Case> cases = {
      {"blank page", 1, 1, "\x1b[2;1H\x1b[J\x1b[H\x1b[2K"},
      {"three lines, the cursor at the start of the fourth", 4, 1,
       "\x1b[30;1H\n\n\n\x1b[2;1H\x1b[J\x1b[H\x1b[2K"},
      {"the cursor's own line holds a prompt", 2, 3, "\x1b[30;1H\n\n\x1b[2;1H\x1b[J\x1b[H\x1b[2K"},
      {"a report past the page", 99, 5,
       "\x1b[30;1H" + std::string(30, '\n') + "\x1b[2;1H\x1b[J\x1b[H\x1b[2K"},
      {"no report: a whole page", 0, 0,
       "\x1b[30;1H" + std::string(30, '\n') + "\x1b[2;1H\x1b[J\x1b[H\x1b[2K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh session for each case, because a session takes only one cursor report after its
    // questions.
    TerminalSession session;
    session.asked(1000);
    if (c.row > 0) {
      EXPECT_TRUE(session.take(report(DecodedInput::Kind::CursorPosition, c.row, c.column)));
    }
    EXPECT_EQ(session.scrollback_push(size), c.bytes);
  }
}

// Times are in milliseconds, counted from the one given to asked(). The limit is inclusive: one
// millisecond short of kCursorAnswerMs still waits, the full span settles it.
TEST(TerminalSession, WaitsForTheCursorUntilItOrTheAttributesComeOrTheTimeRunsOut) {
  TerminalSession session;
  session.asked(1000);
  EXPECT_FALSE(session.cursor_settled(1000));
  EXPECT_FALSE(session.cursor_settled(1000 + TerminalSession::kCursorAnswerMs - 1));
  EXPECT_TRUE(session.cursor_settled(1000 + TerminalSession::kCursorAnswerMs));

  TerminalSession answered;
  answered.asked(1000);
  EXPECT_TRUE(answered.take(report(DecodedInput::Kind::CursorPosition, 5, 1)));
  EXPECT_TRUE(answered.cursor_settled(1000));
  EXPECT_TRUE(answered.reports_cursor());
  // The cursor's answer ends only the wait for the cursor; the round stays open until the
  // attributes arrive.
  EXPECT_TRUE(answered.answers_outstanding());
  EXPECT_FALSE(answered.take(report(DecodedInput::Kind::CursorPosition, 9, 1)))
      << "a later report answers a later question";
  EXPECT_TRUE(answered.take(kAttributes));
  EXPECT_FALSE(answered.answers_outstanding());

  TerminalSession without_cursor;
  without_cursor.asked(1000);
  EXPECT_TRUE(without_cursor.take(kAttributes));
  EXPECT_TRUE(without_cursor.cursor_settled(1000));
  EXPECT_FALSE(without_cursor.reports_cursor());
  EXPECT_FALSE(without_cursor.take(report(DecodedInput::Kind::CursorPosition, 5, 1)))
      << "after the attributes no start-up report can come";
}

// States 1 and 2 are modes that can be switched, so the one found is worth knowing. 0, 3 and 4 all
// come out as Fixed, as switching would have no effect. The out-of-range 5 is taken as an answer
// but leaves the mode Unknown.
TEST(TerminalSession, ModesFoundAsReported) {
  struct Case {
    std::uint32_t state;
    ModeFound found;
  };
  for (const Case& c : std::vector<Case>{{0, ModeFound::Fixed},
                                         {1, ModeFound::Set},
                                         {2, ModeFound::Reset},
                                         {3, ModeFound::Fixed},
                                         {4, ModeFound::Fixed},
                                         {5, ModeFound::Unknown}}) {
    SCOPED_TRACE(c.state);
    TerminalSession session;
    EXPECT_EQ(session.found(GameMode::AltSendsEscape), ModeFound::Unknown);
    EXPECT_TRUE(session.take(report(DecodedInput::Kind::ModeReport, 1036, c.state)));
    EXPECT_EQ(session.found(GameMode::AltSendsEscape), c.found);
    // A report for one mode must not leak into another.
    EXPECT_EQ(session.found(GameMode::Autowrap), ModeFound::Unknown);
  }
  TerminalSession session;
  EXPECT_FALSE(session.take(report(DecodedInput::Kind::ModeReport, 1049, 1)))
      << "a mode not asked about";
}

// The count is the answered row less the parked row, never below zero: 16 - 1 gives 15, while 3 -
// 12 gives 0.
TEST(ResizeFollower, PushesBackAsManyLinesAsTheCursorMovedDown) {
  struct Case {
    const char* name;
    int parked_row, answered_row, lines;
  };
  for (const Case& c : std::vector<Case>{{"nothing moved", 5, 5, 0},
                                         {"pulled back 15", 1, 16, 15},
                                         {"moved up: pushed out, nothing to get back", 12, 3, 0}}) {
    SCOPED_TRACE(c.name);
    ResizeFollower follower;
    follower.parked_at(c.parked_row);
    EXPECT_TRUE(follower.resized(100));
    EXPECT_TRUE(follower.waiting());
    EXPECT_EQ(follower.deadline_ms(), 100 + ResizeFollower::kAnswerMs);
    const ResizeFollower::Outcome outcome = follower.answered(c.answered_row, 110);
    EXPECT_FALSE(outcome.ask_again);
    EXPECT_EQ(outcome.lines_to_push, c.lines);
    EXPECT_FALSE(follower.waiting());
    EXPECT_EQ(follower.deadline_ms(), std::nullopt);
  }
}

// An answer that crosses a second resize may describe either size, so its row is dropped and the
// question repeated.
TEST(ResizeFollower, AResizeWhileTheAnswerIsOnItsWayAsksAgain) {
  ResizeFollower follower;
  follower.parked_at(1);
  EXPECT_TRUE(follower.resized(100));
  EXPECT_FALSE(follower.resized(105)) << "one question at a time";
  const ResizeFollower::Outcome first = follower.answered(6, 110);
  EXPECT_TRUE(first.ask_again);
  EXPECT_TRUE(follower.waiting());
  // The new wait runs from the answer at 110, when the question is repeated, not from the resize
  // at 105.
  EXPECT_EQ(follower.deadline_ms(), 110 + ResizeFollower::kAnswerMs);
  // The second answer tells what both resizes moved, from the same parked row.
  EXPECT_EQ(follower.answered(21, 120).lines_to_push, 20);

  // Giving up ends the wait without an answer, so a late row 30 pushes nothing.
  ResizeFollower silent;
  EXPECT_TRUE(silent.resized(100));
  silent.gave_up();
  EXPECT_FALSE(silent.waiting());
  EXPECT_EQ(silent.answered(30, 400).lines_to_push, 0) << "an answer after giving up";
}

}  // namespace
}  // namespace psr
