// The terminal's answers among the keys: which sequences are answers, what they say, and
// that the cursor position report is told apart from Shift+F3 only while one is awaited.
#include "machine/terminal/terminal_answers.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/terminal/key_decoder.hpp"

namespace psr {
namespace {

using Kind = DecodedInput::Kind;

DecodedInput answer(Kind kind, std::uint32_t first = 0, std::uint32_t second = 0) {
  DecodedInput input;
  input.kind = kind;
  input.report = {first, second};
  return input;
}
DecodedInput key(KeyEvent event) {
  return {Kind::Key, event, {}};
}

std::vector<DecodedInput> decode(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<DecodedInput> out;
  decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0,
               out);
  return out;
}

TEST(TerminalAnswers, EachAnswerAndWhatItSays) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::vector<DecodedInput> expected;
  };
  const std::vector<Case> cases = {
      {"kitty flags", "\x1b[?0u", {answer(Kind::KittyKeyboardFlags)}},
      {"device attributes", "\x1b[?62;22c", {answer(Kind::PrimaryDeviceAttributes)}},
      {"cursor position", "\x1b[17;1R", {answer(Kind::CursorPosition, 17, 1)}},
      {"autowrap set", "\x1b[?7;1$y", {answer(Kind::ModeReport, 7, 1)}},
      {"cursor reset", "\x1b[?25;2$y", {answer(Kind::ModeReport, 25, 2)}},
      {"mode unknown to the terminal", "\x1b[?1036;0$y", {answer(Kind::ModeReport, 1036, 0)}},
      {"answers back to back, a key after",
       "\x1b[3;9R\x1b[?7;2$y\x1b[?1;2cq",
       {answer(Kind::CursorPosition, 3, 9), answer(Kind::ModeReport, 7, 2),
        answer(Kind::PrimaryDeviceAttributes), key(KeyEvent::character('q'))}},
      {"Esc typed just before an answer",
       "\x1b\x1b[?7;1$y",
       {key(KeyEvent::character(27)), answer(Kind::ModeReport, 7, 1)}},
      // Not answers, and not keys either: dropped whole.
      {"mode report without its state", "\x1b[?7$y", {}},
      {"mode report with sub-parameters", "\x1b[?7:1;1$y", {}},
      {"cursor position with a private marker", "\x1b[?5;5R", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.expect_cursor_position(true);
    EXPECT_EQ(decode(decoder, c.bytes), c.expected);
  }
}

TEST(TerminalAnswers, CursorPositionOnlyWhileAwaited) {
  const DecodedInput shift_f3 = key(KeyEvent::extended(86));
  KeyDecoder decoder;
  EXPECT_EQ(decode(decoder, "\x1b[1;2R"), std::vector{shift_f3}) << "nothing asked: a key";

  decoder.expect_cursor_position(true);
  // Split across reads, as a slow line delivers it.
  EXPECT_TRUE(decode(decoder, "\x1b[1;").empty());
  EXPECT_EQ(decode(decoder, "2R"), std::vector{answer(Kind::CursorPosition, 1, 2)});
  EXPECT_EQ(decode(decoder, "\x1b[1;2R"), std::vector{shift_f3}) << "one answer per question";

  // The attributes leave it awaited: they may answer older questions than the position.
  decoder.expect_cursor_position(true);
  EXPECT_EQ(
      decode(decoder, "\x1b[?1;2c\x1b[1;2R"),
      (std::vector{answer(Kind::PrimaryDeviceAttributes), answer(Kind::CursorPosition, 1, 2)}));
  decoder.expect_cursor_position(false);
  EXPECT_EQ(decode(decoder, "\x1b[1;2R"), std::vector{shift_f3});
}

}  // namespace
}  // namespace psr
