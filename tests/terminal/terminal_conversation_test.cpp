// The conversation with the terminal on virtual time: what is written, what the program
// gets, when the picture is drawn, from the take-over's questions to the end's last read.
#include "machine/terminal/terminal_conversation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace psr {
namespace {

// Dialogue's methods take milliseconds and the conversation takes nanoseconds. Times are
// multiplied by this on the way in, and the expected key times and deadlines are built with it.
constexpr std::int64_t kMs = 1'000'000;
// The order matters. The attributes are asked last, so whatever has not been answered when they
// arrive counts as unanswered: the cursor then costs a whole page, and flags coming after them do
// not turn the kitty protocol on.
const std::string kQuestions = "\x1b[6n\x1b[?7$p\x1b[?1036$p\x1b[?25$p\x1b[?u\x1b[c";
// Written after the questions, never before, so that the mode reports tell the state found and not
// the one set here.
const std::string kGameModes = "\x1b[m\x1b[?7l\x1b[?1036h\x1b[?25l";
const std::string kPush = "\x1b[>27u";
const std::string kPop = "\x1b[<u";
const std::string kAttributes = "\x1b[?62;22c";
const std::string kKittyFlags = "\x1b[?0u";
const std::string kClearPage{TerminalSession::kClearPage};
// Where the machine draws the whole picture anew, in what a Dialogue writes.
const std::string kRepaint = "<repaint>";
const TerminalSize kSize{80, 30};

// Rows and columns count from 1. With row 1 and column 2 the bytes are the same as those of
// Shift+F3, which is why a report counts as an answer only while one is awaited.
std::string cursor_at(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
}
// The bytes that push `lines` lines of a 30-row screen into the scrollback.
std::string pushed(int lines) {
  // A newline on the bottom row scrolls the screen up by one line, so pushed(3) is the move to row
  // 30 and three newlines. Row 30 is fixed here, so a test with another height spells the bytes
  // out. pushed(0) would still hold the move, so cases that push nothing leave the call out.
  return "\x1b[30;1H" + std::string(static_cast<std::size_t>(lines), '\n');
}
// As the tests below read the states, 1 is set, 2 is reset and 0 is a mode the terminal does not
// know.
std::string mode(int number, int state) {
  return "\x1b[?" + std::to_string(number) + ";" + std::to_string(state) + "$y";
}

// The conversation driven as the terminal machine drives it, on virtual time: woken at each
// deadline it names, advanced after each read, its replies written in order.
class Dialogue {
 public:
  explicit Dialogue(const OpenClose* through_multiplexer = nullptr)
      : conversation_(keys::TerminalKeys::Xterm, std::nullopt, through_multiplexer) {}

  // Replies from calls made directly through this are not applied: their bytes and keys do not
  // reach `written` and `keys` unless the test handles them.
  TerminalConversation& conversation() { return conversation_; }
  std::string written;
  std::vector<TerminalConversation::TypedKey> keys;

  // Sets the clock outright instead of running up to it, so no deadline is visited before the
  // take-over.
  void take_over(std::int64_t at_ms) {
    now_ns_ = at_ms * kMs;
    apply(conversation_.take_over(now_ns_, kSize));
  }
  // Lets the time run to `at_ms`, waking the conversation at every deadline on the way.
  void until(std::int64_t at_ms) {
    // Times given to the Dialogue must not go backwards within a test: the clock is set to `at_ms`
    // at the end whatever it was before.
    for (;;) {
      const std::optional<std::int64_t> deadline = conversation_.next_deadline_ns();
      if (!deadline || *deadline > at_ms * kMs) break;
      // A deadline may already lie in the past when it is first seen. It is then served at the
      // current time, so that the clock does not step back.
      now_ns_ = std::max(now_ns_, *deadline);
      apply(conversation_.advance(now_ns_));
      // A deadline that stays the same after its own wake-up would keep this loop running for
      // ever, so the loop ends there.
      if (conversation_.next_deadline_ns() == deadline) break;
    }
    now_ns_ = at_ms * kMs;
    // One more wake-up at the target time itself, even if no deadline falls on it.
    apply(conversation_.advance(now_ns_));
  }
  // The terminal sends `bytes` at `at_ms`, read in one piece (or a byte at a time where
  // the conversation asks for that).
  void sends(std::int64_t at_ms, std::string_view bytes,
             std::optional<TerminalSize> size_now = std::nullopt) {
    // Deadlines up to the arrival are served first, so an answer that comes at 260 ms finds the
    // wait already given up.
    until(at_ms);
    // Chosen once for the whole call, from the state before the first byte.
    const std::size_t step = conversation_.reads_byte_by_byte() ? 1 : bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += step) {
      const auto piece = std::as_bytes(std::span(bytes.substr(at, step)));
      apply(conversation_.feed(
          std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()), now_ns_,
          size_now));
      // Advanced after each piece, not once at the end, so that what an answer sets off is written
      // before the next byte is read.
      apply(conversation_.advance(now_ns_));
      // When reading byte by byte, the reading stops at the byte that completes the last awaited
      // answer. From an attributes answer followed by "ls", the final c ends the wait and "ls"
      // stays unread.
      if (step == 1 && !conversation_.awaits_answers()) {
        unread = bytes.substr(at + 1);
        return;
      }
    }
  }
  void resize(std::int64_t at_ms, TerminalSize size = kSize) {
    until(at_ms);
    const TerminalSignals due = conversation_.signalled({.resized = true}, size);
    // While the take-over still waits, the conversation keeps the signal and reports nothing due,
    // so nothing is shown here.
    if (due.resized) apply(conversation_.shown_at(now_ns_, size, true));
  }
  void give_back(std::int64_t at_ms) {
    until(at_ms);
    apply(conversation_.give_back(now_ns_));
  }
  std::string unread;  // what a byte-by-byte read left for the shell

 private:
  void apply(const TerminalConversation::Reply& reply) {
    // `repaint_at` is an offset into the reply's bytes. The marker is put in at that place, so the
    // expected strings also check what comes before the repaint and what after: "ab" with offset 1
    // becomes "a<repaint>b". Offset 0 is still a repaint, since the optional holds a value.
    if (reply.repaint_at) {
      written += reply.bytes.substr(0, *reply.repaint_at) + kRepaint +
                 reply.bytes.substr(*reply.repaint_at);
    } else {
      written += reply.bytes;
    }
    keys.insert(keys.end(), reply.keys.begin(), reply.keys.end());
  }

  TerminalConversation conversation_;
  std::int64_t now_ns_ = 0;
};

// A cursor reported on row 4 has three lines above it, so three are pushed before the page is
// cleared. Without a report the whole 30 rows are pushed, so that nothing on the screen is lost.
// The kitty push follows the flags whenever they come, even after the wait is over, but only if
// they come ahead of the attributes.
TEST(TerminalConversation, TheTakeOversQuestionsAndTheirAnswersInEveryOrderAndNone) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int64_t, std::string>> answers;  // at ms, bytes
    std::string written_after_questions;
    // Checked only in the cases where an answer comes later than this, the reads at 40 ms and 260
    // ms.
    std::int64_t settled_ms;  // when the take-over's wait ends
  };
  const std::string modes = mode(7, 1) + mode(1036, 2) + mode(25, 1);
  const std::vector<Case> cases = {
      {"kitty speaks, all in one read",
       {{3, cursor_at(4, 1) + modes + kKittyFlags + kAttributes}},
       kPush + pushed(3) + kClearPage,
       3},
      {"kitty silent", {{3, cursor_at(4, 1) + modes + kAttributes}}, pushed(3) + kClearPage, 3},
      {"the cursor alone, the rest later",
       {{2, cursor_at(4, 1)}, {40, modes + kKittyFlags + kAttributes}},
       pushed(3) + kClearPage + kPush,
       2},
      {"the attributes before the flags: not the kitty protocol",
       {{2, cursor_at(2, 1) + kAttributes + kKittyFlags}},
       pushed(1) + kClearPage,
       2},
      {"the attributes without the cursor: a whole page",
       {{5, kAttributes}},
       pushed(30) + kClearPage,
       5},
      {"nothing by the deadline: a whole page", {}, pushed(30) + kClearPage, 200},
      {"everything after the deadline: the flags still pushed",
       {{260, cursor_at(4, 1) + kKittyFlags + kAttributes}},
       pushed(30) + kClearPage + kPush,
       200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialogue dialogue;
    dialogue.take_over(0);
    ASSERT_EQ(dialogue.written, kQuestions + kGameModes) << "the questions before any change";
    dialogue.written.clear();
    EXPECT_TRUE(dialogue.conversation().awaits_answers());
    for (const auto& [at_ms, bytes] : c.answers) {
      // The wait must be over before the late bytes are fed, or they could be what ended it.
      if (at_ms > c.settled_ms) {
        dialogue.until(c.settled_ms);
        EXPECT_FALSE(dialogue.conversation().awaits_answers());
      }
      dialogue.sends(at_ms, bytes);
    }
    // Runs past the last answer and the deadline, so that anything written late or twice shows up
    // in the comparison.
    dialogue.until(300);
    EXPECT_FALSE(dialogue.conversation().awaits_answers());
    EXPECT_EQ(dialogue.written, c.written_after_questions);
    // The state kept for the give-back has to agree with the bytes written, since it decides
    // whether a pop is owed.
    EXPECT_EQ(dialogue.conversation().kitty_pushed(),
              c.written_after_questions.find(kPush) != std::string::npos);
    // No answer may leak through as a key, whether it is late, out of order or ignored.
    EXPECT_TRUE(dialogue.keys.empty());
  }
}

// The take-over starts at 1000 ms rather than 0, which shows that the deadline counts from the
// take-over. One millisecond short of it the conversation still waits; at the deadline itself it
// stops.
TEST(TerminalConversation, WaitsForTheCursorOnlyTillItsDeadline) {
  Dialogue dialogue;
  dialogue.take_over(1000);
  EXPECT_EQ(dialogue.conversation().next_deadline_ns(),
            (1000 + TerminalSession::kCursorAnswerMs) * kMs);
  dialogue.until(1000 + TerminalSession::kCursorAnswerMs - 1);
  EXPECT_TRUE(dialogue.conversation().awaits_answers());
  dialogue.until(1000 + TerminalSession::kCursorAnswerMs);
  EXPECT_FALSE(dialogue.conversation().awaits_answers());
}

TEST(TerminalConversation, TheModesFoundAreWhatTheGiveBackRestoresAndUnknownUntilTold) {
  Dialogue dialogue;
  dialogue.take_over(0);
  EXPECT_EQ(dialogue.conversation().found(GameMode::Autowrap), ModeFound::Unknown);
  // Mode 7 is reported reset and 1036 unknown to the terminal, which is found as Fixed. Mode 25
  // gets no answer, and the attributes arriving do not turn that into a guess: it stays Unknown.
  dialogue.sends(3, cursor_at(1, 1) + mode(7, 2) + mode(1036, 0) + kAttributes);
  EXPECT_EQ(dialogue.conversation().found(GameMode::Autowrap), ModeFound::Reset);
  EXPECT_EQ(dialogue.conversation().found(GameMode::AltSendsEscape), ModeFound::Fixed);
  EXPECT_EQ(dialogue.conversation().found(GameMode::CursorVisible), ModeFound::Unknown);
}

// Each key carries the time of the read that brought it, so a and b, on either side of the cursor
// report in one read, share 1 ms. Taking the answers out must neither drop nor reorder the keys
// around them.
TEST(TerminalConversation, KeysTypedBetweenTheAnswersReachTheProgramInOrderWithTheirTimes) {
  Dialogue dialogue;
  dialogue.take_over(0);
  dialogue.sends(1, "a" + cursor_at(4, 1) + "b");
  dialogue.sends(2, mode(7, 1) + "c" + kKittyFlags);
  dialogue.sends(3, "d" + kAttributes + "e");
  dialogue.sends(250, "f");
  const std::vector<TerminalConversation::TypedKey> want = {
      {KeyEvent::character('a'), 1 * kMs}, {KeyEvent::character('b'), 1 * kMs},
      {KeyEvent::character('c'), 2 * kMs}, {KeyEvent::character('d'), 3 * kMs},
      {KeyEvent::character('e'), 3 * kMs}, {KeyEvent::character('f'), 250 * kMs},
  };
  EXPECT_EQ(dialogue.keys, want);
}

TEST(TerminalConversation, SignalsDuringTheTakeOversWaitAreKeptForTheGamesWait) {
  Dialogue dialogue;
  dialogue.take_over(0);
  TerminalConversation& conversation = dialogue.conversation();
  EXPECT_FALSE(conversation.signalled({.stop = true}, std::nullopt).any());
  EXPECT_FALSE(conversation.signalled({.resized = true}, TerminalSize{100, 40}).any());
  EXPECT_EQ(conversation.size(), (TerminalSize{100, 40})) << "the size is taken at once";
  dialogue.sends(4, cursor_at(2, 1) + kAttributes);
  // The screen is 40 rows high by now, so the push goes to row 40, and the report on row 2 leaves
  // one line to push. The bytes written at the take-over are skipped.
  EXPECT_EQ(dialogue.written.substr((kQuestions + kGameModes).size()), "\x1b[40;1H\n" + kClearPage)
      << "nothing cleared before the push, and pushed at the size come meanwhile";
  EXPECT_TRUE(conversation.keeps_signals());
  // Called with no new signals, this hands over the ones kept during the wait, and they are handed
  // over once.
  const TerminalSignals due = conversation.signalled({}, std::nullopt);
  EXPECT_TRUE(due.stop);
  EXPECT_TRUE(due.resized);
  EXPECT_FALSE(conversation.keeps_signals());
}

// A dialogue past its take-over, the cursor reported on row 1 and the picture drawn with
// its cursor hidden (parked in the top-left cell).
Dialogue started(std::string_view kitty = "") {
  Dialogue dialogue;
  dialogue.take_over(0);
  // The flags have to stand before the attributes, or the kitty protocol would not be taken up.
  dialogue.sends(1, cursor_at(1, 1) + std::string(kitty) + kAttributes);
  std::string frame = "<frame>";
  dialogue.conversation().park_cursor(frame, VideoMemory{});
  dialogue.written.clear();
  return dialogue;
}

// The cursor was left on row 1, so the row it reports after a resize tells how many lines the
// terminal pulled back from the scrollback: row 16 means 15 lines, and these are pushed out again
// before the repaint. In the double resize, row 6 answers the question from before the second one
// and is not acted on; row 21 then gives 20 lines for both. After a repaint the count starts from
// row 1 again, so row 4 means 3.
TEST(TerminalConversation, AResizeDrawsOnlyOnceTheCursorTellsWhatCameBack) {
  struct Step {
    enum What : std::uint8_t { Resize, Answer, Time } what;
    std::int64_t at_ms;
    int row = 0;  // the cursor's row answered
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string written;
  };
  const std::string ask = "\x1b[6n";
  const std::vector<Case> cases = {
      {"answered: the lines pulled back pushed again, then the repaint",
       {{Step::Resize, 10}, {Step::Answer, 12, 16}},
       ask + pushed(15) + kRepaint},
      {"answered where the cursor was left: nothing pushed",
       {{Step::Resize, 10}, {Step::Answer, 12, 1}},
       ask + kRepaint},
      {"resized again before the answer: asked once more, both told by the second",
       {{Step::Resize, 10}, {Step::Resize, 11}, {Step::Answer, 12, 6}, {Step::Answer, 14, 21}},
       ask + ask + pushed(20) + kRepaint},
      {"two resizes in a row, each answered",
       {{Step::Resize, 10}, {Step::Answer, 12, 1}, {Step::Resize, 20}, {Step::Answer, 22, 4}},
       ask + kRepaint + ask + pushed(3) + kRepaint},
      {"no answer in time: given up, the repaint goes ahead",
       {{Step::Resize, 10}, {Step::Time, 10 + ResizeFollower::kAnswerMs}},
       ask + kRepaint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialogue dialogue = started();
    for (const Step& step : c.steps) {
      switch (step.what) {
        case Step::Resize:
          dialogue.resize(step.at_ms);
          // Drawing stays barred from the resize until the answer or the deadline, as a picture
          // drawn earlier would be mixed with the lines pulled back.
          EXPECT_FALSE(dialogue.conversation().may_draw());
          break;
        case Step::Answer:
          dialogue.sends(step.at_ms, cursor_at(step.row, 1));
          break;
        case Step::Time:
          dialogue.until(step.at_ms - 1);
          EXPECT_FALSE(dialogue.conversation().may_draw());
          dialogue.until(step.at_ms);
          break;
      }
    }
    EXPECT_TRUE(dialogue.conversation().may_draw());
    EXPECT_EQ(dialogue.written, c.written);
    EXPECT_TRUE(dialogue.keys.empty());
  }
}

TEST(TerminalConversation, AResizeNotYetSignalledWhenTheAnswerComesAsksAgain) {
  Dialogue dialogue = started();
  dialogue.resize(10);
  // The size read along with the answer differs from the one known, so the row may belong to
  // either size. It is dropped, the new size is taken and the question is asked again. The next
  // answer comes with an unchanged size and counts: row 5 gives four lines.
  dialogue.sends(12, cursor_at(5, 1), TerminalSize{90, 30});
  EXPECT_EQ(dialogue.written, "\x1b[6n\x1b[6n");
  EXPECT_EQ(dialogue.conversation().size(), (TerminalSize{90, 30}));
  dialogue.sends(14, cursor_at(5, 1), TerminalSize{90, 30});
  EXPECT_EQ(dialogue.written, "\x1b[6n\x1b[6n" + pushed(4) + kRepaint);
}

TEST(TerminalConversation, ACursorReportOutsideAResizeIsAKey) {
  // The second start never reports the cursor. The attributes close that question too, so the same
  // bytes later on are a key and not a late answer.
  for (const std::string& start_answers : {cursor_at(1, 1) + kAttributes, kAttributes}) {
    SCOPED_TRACE(start_answers);
    Dialogue dialogue;
    dialogue.take_over(0);
    dialogue.sends(1, start_answers);
    dialogue.written.clear();
    dialogue.sends(10, "\x1b[1;2R");
    EXPECT_EQ(dialogue.keys,
              (std::vector<TerminalConversation::TypedKey>{{KeyEvent::extended(86), 10 * kMs}}))
        << "Shift+F3, as xterm sends it";
    EXPECT_EQ(dialogue.written, "");
  }
}

TEST(TerminalConversation, ALoneEscIsDecidedAtItsDeadlineWithTheTimeItCame) {
  Dialogue dialogue = started();
  dialogue.sends(10, "\x1b");
  EXPECT_TRUE(dialogue.keys.empty());
  // The time the Esc was read is kept while it is undecided, and the key carries that time, not
  // the later one at which the deadline settled it.
  EXPECT_EQ(dialogue.conversation().undecided_since_ns(), 10 * kMs);
  EXPECT_EQ(dialogue.conversation().next_deadline_ns(), 10 * kMs + KeyDecoder::kEscTimeoutNs);
  dialogue.until(100);
  EXPECT_EQ(dialogue.keys,
            (std::vector<TerminalConversation::TypedKey>{{KeyEvent::character(27), 10 * kMs}}));
}

TEST(TerminalConversation, AStopAndAContinueTakeTheTerminalAgainAsTheGiveBackLeftIt) {
  struct Case {
    const char* name;
    std::string kitty;
    bool stopped;  // else continued without a stop: still taken
    std::string written;
  };
  // Plain marks that are easy to find in the written bytes. The object is static, so the pointer
  // given to each Dialogue stays valid.
  static constexpr OpenClose kThrough{"<open>", "<close>"};
  // After a stop everything is set up again. After a continue alone the kitty flags and the string
  // for the multiplexer are still in force, so only the modes and the page are written: a second
  // push would need a second pop.
  const std::vector<Case> cases = {
      {"stopped, kitty", kKittyFlags, true, kGameModes + kPush + "<open>" + kClearPage},
      {"stopped, no kitty", "", true, kGameModes + "<open>" + kClearPage},
      {"continued, never stopped", kKittyFlags, false, kGameModes + kClearPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialogue dialogue(&kThrough);
    dialogue.take_over(0);
    dialogue.sends(1, cursor_at(1, 1) + c.kitty + kAttributes);
    const bool pushed_at_start = dialogue.conversation().kitty_pushed();
    if (c.stopped) dialogue.conversation().given_back_for_stop();
    EXPECT_FALSE(c.stopped && dialogue.conversation().kitty_pushed());
    // The argument says whether the terminal is still taken. The reply is compared directly and is
    // not added to `written`.
    const TerminalConversation::Reply again = dialogue.conversation().taken_again(!c.stopped);
    EXPECT_EQ(again.bytes, c.written);
    EXPECT_EQ(dialogue.conversation().kitty_pushed(), pushed_at_start);
    // A continue alone waits for no answer: the picture is drawn anew at once.
    EXPECT_TRUE(dialogue.conversation().shown_at(2 * kMs, kSize, false).repaint_at);
  }
}

TEST(TerminalConversation, AfterAContinueAResizeCountsFromTheBlankPagesTopLeftCell) {
  Dialogue dialogue = started();
  VideoMemory video;
  video.cursor_visible = true;
  video.cursor_row = 9;
  std::string frame = "<frame>";
  dialogue.conversation().park_cursor(frame, video);
  EXPECT_EQ(frame, "<frame>") << "left where the frame shows the cursor";
  dialogue.conversation().given_back_for_stop();
  dialogue.conversation().taken_again(false);
  dialogue.resize(20);
  // Row 6 counts from row 1 of the cleared page and gives five lines; where the frame before the
  // stop had its cursor no longer matters.
  dialogue.sends(22, cursor_at(6, 1));
  EXPECT_EQ(dialogue.written, "\x1b[6n" + pushed(5) + kRepaint);
}

TEST(TerminalConversation, TheEndReadsEveryAnswerOwedAndLeavesWhatFollowsForTheShell) {
  struct Case {
    const char* name;
    std::string kitty;  // at the start
    bool answered_at_start;
    bool waits;                  // after the give-back
    std::string terminal_sends;  // then
    std::string written;
    std::string unread;
    bool every_answer_read;
  };
  // A key release as the kitty protocol reports it. It can still arrive after the pop is written,
  // and has to be read here so that it does not turn up as text in the shell.
  const std::string release = "\x1b[110;1:3u";
  // With kitty pushed, the pop is followed by a new attributes question, whose answer marks the
  // end of what the terminal sent before it. Without kitty nothing new is asked, and only answers
  // still owed from the start are waited for. If they never come, the wait ends and
  // every_answer_read stays false.
  const std::vector<Case> cases = {
      {"kitty: the release before the answer read, then the shell's", kKittyFlags, true, true,
       release + kAttributes + "ls", kPop + "\x1b[c", "ls", true},
      {"no kitty, every answer in: nothing to wait for", "", true, false, "", "", "", true},
      {"the start's answers late: read up to them", "", false, true, kAttributes + "ls", "", "ls",
       true},
      {"the start's answers never come: given up", "", false, true, "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialogue dialogue;
    dialogue.take_over(0);
    if (c.answered_at_start) dialogue.sends(1, cursor_at(1, 1) + c.kitty + kAttributes);
    dialogue.until(1000);
    dialogue.written.clear();
    dialogue.give_back(1000);
    EXPECT_EQ(dialogue.conversation().awaits_answers(), c.waits);
    EXPECT_FALSE(dialogue.conversation().kitty_pushed());
    if (!c.terminal_sends.empty()) dialogue.sends(1010, c.terminal_sends);
    // The last wait is bounded too: it is over by this time even if the terminal stays silent.
    dialogue.until(1000 + TerminalSession::kLateAnswerMs);
    EXPECT_FALSE(dialogue.conversation().awaits_answers());
    EXPECT_EQ(dialogue.written, c.written);
    EXPECT_EQ(dialogue.unread, c.unread);
    EXPECT_EQ(dialogue.conversation().every_answer_read(), c.every_answer_read);
  }
}

TEST(TerminalConversation, TheEndFollowsAResizeToItsEndBeforeThePop) {
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered" : "not answered");
    Dialogue dialogue = started(kKittyFlags);
    dialogue.resize(10);
    dialogue.give_back(12);
    // Already so while the resize is open, so that no byte beyond the answers is taken from the
    // shell.
    EXPECT_TRUE(dialogue.conversation().reads_byte_by_byte());
    EXPECT_EQ(dialogue.written, "\x1b[6n") << "nothing popped before the answer";
    if (answered) {
      // Row 3 gives two lines to push. The report's last byte ends the resize, and only then are
      // the pop and its question written; the attributes that follow answer that question.
      dialogue.sends(14, cursor_at(3, 1) + kAttributes);
      EXPECT_EQ(dialogue.written, "\x1b[6n" + pushed(2) + kRepaint + kPop + "\x1b[c");
    } else {
      // Counted from the resize at 10 ms, not from the give-back at 12 ms. Giving up on the cursor
      // still repaints and pops, and the attributes are waited for after that.
      dialogue.until(10 + ResizeFollower::kAnswerMs);
      EXPECT_EQ(dialogue.written, "\x1b[6n" + kRepaint + kPop + "\x1b[c");
      dialogue.sends(200, kAttributes);
    }
    EXPECT_FALSE(dialogue.conversation().awaits_answers());
    EXPECT_TRUE(dialogue.conversation().every_answer_read());
  }
}

}  // namespace
}  // namespace psr
