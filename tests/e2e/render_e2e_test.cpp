// What the terminals players have show of the game: a window resized back and forth, the
// common 80 x 24, locales that are not UTF-8, and multiplexers started from a terminal that
// announces 24-bit colour.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/game_steps.hpp"
#include "e2e/pty_session.hpp"

#ifndef PSR_PROBE_PATH
#define PSR_PROBE_PATH "terminal_probe"
#endif

namespace psr::e2e {
namespace {

constexpr std::string_view kNotice = "needs 80x25";

// Junk in every cell, as a terminal's reflow or lines pulled back from its scrollback leave.
void draw_junk(PtySession& session, int rows, int columns) {
  std::string junk = "\x1b[33;44m";
  for (int row = 1; row <= rows; ++row) {
    junk +=
        "\x1b[" + std::to_string(row) + "H" + std::string(static_cast<std::size_t>(columns), '#');
  }
  session.draw_locally(junk + "\x1b[m");
}

// The first cell outside the 80 x 25 picture that is not blank in the default colours, as
// "row,column"; "" when there is none.
std::string outside_left_over(const PtySession& session, int rows, int columns) {
  for (int row = 1; row <= rows; ++row) {
    for (int column = row <= 25 ? 81 : 1; column <= columns; ++column) {
      const Cell cell = session.cell(row, column);
      if (cell.character != U' ' || !cell.background.is_default) {
        return std::to_string(row) + "," + std::to_string(column);
      }
    }
  }
  return "";
}

bool shows_notice(const PtySession& session, int rows) {
  for (int row = 1; row <= rows; ++row) {
    if (session.text(row).find(kNotice) != std::string::npos) return true;
  }
  return false;
}

TEST(TerminalRender, EveryResizeLeavesOnlyThePicture) {
  PtySession session;
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));

  session.resize(12, 50);
  ASSERT_TRUE(session.wait_until([&] { return shows_notice(session, 12); })) << session.text(12);
  draw_junk(session, 12, 50);

  session.resize(30, 100);
  draw_junk(session, 30, 100);
  ASSERT_TRUE(session.wait_until([&] {
    return session.text(5, 8, static_cast<int>(kTitleQuestion.size())) == kTitleQuestion &&
           outside_left_over(session, 30, 100).empty() && !shows_notice(session, 30);
  })) << "left over at "
      << outside_left_over(session, 30, 100);
  EXPECT_EQ(session.cell(25, 80).background, (Color{false, true, 6})) << "the picture's cyan";

  session.send("n");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.text(10, 5, static_cast<int>(kFarewell.size())), kFarewell);
  EXPECT_EQ(outside_left_over(session, 30, 100), "");
  EXPECT_FALSE(shows_notice(session, 30));
}

// The game's 25th row is blank in the cyan of the rows above it: nothing is cut off.
TEST(TerminalRender, EightyByTwentyFourShowsNoNotice) {
  SessionOptions options;
  options.rows = 24;
  PtySession session(options);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
  session.send("y");
  ASSERT_TRUE(session.wait_until(
      [&] { return session.text(11).find("Press a Key to Play") != std::string::npos; }));
  session.send(" ");
  ASSERT_TRUE(session.wait_for_text(2, 19, "Welcome To The Paper, Scissors, Rock Game!"));
  ASSERT_TRUE(session.wait_until([&] { return session.cell(13, 30).character == U'('; }));
  EXPECT_EQ(session.cell(24, 1).background, (Color{false, true, 6}));
  session.send("q");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.text(10, 5, static_cast<int>(kFarewell.size())), kFarewell);
  EXPECT_EQ(session.output().find(kNotice), std::string::npos) << "no frame had the notice";
}

// A locale of en_US in ISO-8859-1, made for the test in a directory of its own and removed
// when the tests end; empty when the system cannot make one.
class Latin1Locale {
 public:
  Latin1Locale() {
    std::string pattern = (std::filesystem::temp_directory_path() / "psr-locale-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    made_ = pattern;
    const std::string command =
        "localedef -i en_US -f ISO-8859-1 " + pattern + "/en_US.ISO-8859-1 >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) directory_ = pattern;
  }
  ~Latin1Locale() {
    std::error_code ignored;
    if (!made_.empty()) std::filesystem::remove_all(made_, ignored);
  }
  Latin1Locale(const Latin1Locale&) = delete;
  Latin1Locale& operator=(const Latin1Locale&) = delete;

  const std::string& directory() const { return directory_; }

 private:
  std::string made_;
  std::string directory_;
};

const std::string& latin1_locale_directory() {
  static const Latin1Locale locale;
  return locale.directory();
}

// The probe shows every code page 437 glyph; each locale gets them in its own bytes.
TEST(TerminalRender, GlyphsFollowTheLocalesCharacterSet) {
  struct Case {
    const char* name;
    const char* lang;
    bool utf8;
    char32_t smiling_face;     // byte 1, at row 2, column 2
    char32_t horizontal_line;  // byte 0xC4, at row 5, column 5
    std::string_view e_acute;  // byte 0x82: its bytes in the output
  };
  const Case cases[] = {
      {"C", "C", false, U'o', U'-', ""},
      {"ISO-8859-1", "en_US.ISO-8859-1", false, U'o', U'-', "\xE9"},
      {"UTF-8", "C.UTF-8", true, U'\u263A', U'\u2500', "\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.program = PSR_PROBE_PATH;
    options.utf8 = c.utf8;
    options.environment = {{"LANG", c.lang}};
    if (std::string_view(c.lang) == "en_US.ISO-8859-1") {
      if (latin1_locale_directory().empty()) {
        ADD_FAILURE() << "localedef could not make an ISO-8859-1 locale";
        continue;
      }
      options.environment.emplace_back("LOCPATH", latin1_locale_directory());
    }
    PtySession session(options);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_until([&] { return session.cell(25, 80).character == U'#'; }));
    session.send("g");
    // A frame may come in more than one read: wait for its last row.
    ASSERT_TRUE(session.wait_until([&] {
      return session.cell(2, 2).character == c.smiling_face &&
             session.cell(5, 5).character == c.horizontal_line;
    })) << "row 2 shows "
        << session.text(2) << "; row 5 " << session.text(5);
    session.send("q");
    ASSERT_TRUE(session.wait_exit());

    const std::string& output = session.output();
    if (!c.e_acute.empty()) {
      EXPECT_NE(output.find(c.e_acute), std::string::npos);
    }
    if (!c.utf8) {
      for (std::size_t i = 0; i < output.size(); ++i) {
        const auto byte = static_cast<unsigned char>(output[i]);
        ASSERT_FALSE(byte >= 0x80 && byte < 0xA0) << "C1 byte " << int{byte} << " at " << i;
        if (std::string_view(c.lang) == "C") {
          ASSERT_LT(byte, 0x80) << "at " << i;
        }
      }
    }
  }
}

// 24-bit colour only where the terminal carries it through: GNU screen and tmux pass on
// COLORTERM from the terminal they were started in, so they get the 16 colours.
TEST(TerminalRender, ColourModeFollowsTermAndColorterm) {
  struct Case {
    const char* term;
    const char* colorterm;  // nullptr: unset
    bool true_color;
  };
  const Case cases[] = {
      {"xterm-256color", "truecolor", true}, {"xterm-256color", nullptr, false},
      {"screen", "truecolor", false},        {"screen-256color", "24bit", false},
      {"tmux-256color", "truecolor", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("TERM=") + c.term + " COLORTERM=" + (c.colorterm ? c.colorterm : ""));
    SessionOptions options;
    options.environment = {{"TERM", c.term}};
    if (c.colorterm != nullptr) options.environment.emplace_back("COLORTERM", c.colorterm);
    PtySession session(options);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_for_text(5, 8, kTitleQuestion));
    // A frame may come in more than one read: wait for its last cell.
    ASSERT_TRUE(session.wait_until([&] { return !session.cell(25, 80).background.is_default; }));
    const Color cyan =
        c.true_color ? Color{false, false, 0, 0x00, 0xAA, 0xAA} : Color{false, true, 6};
    EXPECT_EQ(session.cell(5, 8).background, cyan);
    EXPECT_EQ(session.cell(25, 80).background, cyan);
    session.send("n");
    ASSERT_TRUE(session.wait_exit());
  }
}

}  // namespace
}  // namespace psr::e2e
