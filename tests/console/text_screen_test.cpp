/*
 * Writes through a text screen and checks the cells, cursor and attribute it leaves in the
 * simulated video memory. The screen's calls count rows and columns from 1 and video memory counts
 * from 0, hence the ones added and subtracted. Placement hangs on state carried from call to call:
 * the cursor, the current attribute, and a wrap held back when the bottom row has just been
 * filled. The screen also takes the keyboard, because a requested break has to stop a print.
 */
#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

#include "core/program_exit.hpp"
#include "support/simulated_machine.hpp"

namespace psr {
namespace {

class TextScreenTest : public ::testing::Test {
 protected:
  // Row r starts filled with the letter 'a' + r - 1, so that scrolls can be counted by
  // which letter ends up in the top row.
  void fill_rows_with_letters() {
    for (int r = 0; r < VideoMemory::kRows; ++r) {
      for (int c = 0; c < VideoMemory::kColumns; ++c) {
        machine.video().at(r, c) = {static_cast<std::uint8_t>('a' + r), 7};
      }
    }
  }
  // Works only after fill_rows_with_letters() and while the top row has not been printed on. After
  // two scrolls it shows 'c', and 'c' - 'a' is 2.
  int scrolls() const { return machine.video().at(0, 79).character - 'a'; }

  // The order counts: the keyboard is built from the machine, and the screen from both.
  test::SimulatedMachine machine;
  Keyboard keyboard{machine};
  TextScreen screen{machine.video(), keyboard};
};

// A step is either a text of this many bytes ('x') or a line end.
struct EndLine {};
using Step = std::variant<int, EndLine>;

TEST_F(TextScreenTest, WrapLineFitAndScroll) {
  const struct {
    const char* name;
    std::int16_t row, column;
    // A number prints a single text of that length, so {10, 1} is two prints; whether a text fits
    // is judged for each print as a whole.
    std::vector<Step> steps;
    int want_row, want_column;  // the cursor as shown
    // Set when the bottom row is full but the scroll is still owed: the next byte or line end pays
    // for it.
    bool want_pending;
    int want_scrolls;
  } cases[] = {
      {"10 bytes that do not fit move to the next row", 5, 75, {10}, 6, 11, false, 0},
      {"80 bytes fit an empty row: moved, they fill it", 5, 75, {80}, 7, 1, false, 0},
      {"81 bytes never fit a row and are not moved", 5, 75, {81}, 6, 76, false, 0},
      {"filling the bottom row holds the scroll back", 25, 71, {10}, 25, 1, true, 0},
      {"the next byte scrolls once", 25, 71, {10, 1}, 25, 2, false, 1},
      {"a line end instead scrolls twice", 25, 71, {10, EndLine{}}, 25, 1, false, 2},
      {"ending in the last column then a line end", 10, 71, {10, EndLine{}}, 12, 1, false, 0},
      {"a line end on the bottom row scrolls", 25, 5, {EndLine{}}, 25, 1, false, 1},
      {"an empty text changes nothing", 7, 33, {0}, 7, 33, false, 0},
      {"an empty text while a wrap is pending writes nothing", 25, 71, {10, 0}, 25, 1, true, 0},
      {"a long text on the bottom row scrolls as it goes", 25, 1, {170}, 25, 11, false, 2},
      {"exactly two rows from row 24", 24, 1, {160}, 25, 1, true, 0},
  };
  // Two cases traced: 81 bytes from column 75 put 6 on row 5 and 75 on row 6, leaving the cursor
  // at column 76. From row 25, column 1, 170 bytes fill the row twice, scroll before the 81st and
  // the 161st byte, and end after 10 more at column 11.
  for (const auto& c : cases) {
    fill_rows_with_letters();
    // All cases share one screen, so this must also drop a wrap left pending by the case before;
    // otherwise the fourth case would add a scroll to the fifth.
    screen.locate(c.row, c.column);
    for (const Step& step : c.steps) {
      if (std::holds_alternative<EndLine>(step)) {
        screen.end_line();
      } else {
        screen.print_text(Text(static_cast<std::size_t>(std::get<int>(step)), 'x'));
      }
    }
    const VideoMemory& video = machine.video();
    EXPECT_EQ(video.cursor_row + 1, c.want_row) << c.name;
    EXPECT_EQ(video.cursor_column + 1, c.want_column) << c.name;
    EXPECT_EQ(screen.wrap_pending(), c.want_pending) << c.name;
    EXPECT_EQ(scrolls(), c.want_scrolls) << c.name;
  }
}

TEST_F(TextScreenTest, TextPlacementInCells) {
  fill_rows_with_letters();
  screen.locate(5, 75);
  screen.print_text(Text(81, 'x'));
  // Only columns 75 to 80 of row 5 are overwritten; its first 74 letters and the last 5 of row 6
  // survive.
  EXPECT_EQ(machine.row_text(5), Text(74, 'e') + Text(6, 'x'));
  EXPECT_EQ(machine.row_text(6), Text(75, 'x') + Text(5, 'f'));

  // The scrolled-in bottom row is blank in the current attribute.
  screen.set_colors(15, 3);
  screen.locate(25, 1);
  screen.end_line();
  for (int c = 0; c < VideoMemory::kColumns; ++c) {
    EXPECT_EQ(machine.video().at(24, c), (ScreenCell{32, 0x3F}));
  }
  // One scroll moved everything up by a row: the 'b' row is now on top, and the text printed on
  // row 5 is found on row 4.
  EXPECT_EQ(machine.row_text(1), Text(80, 'b'));
  EXPECT_EQ(machine.row_text(4), Text(74, 'e') + Text(6, 'x'));
}

TEST_F(TextScreenTest, EveryByteIsAGlyphNotAControl) {
  screen.locate(3, 1);
  Text all;
  // These 80 values include 7, 8, 10 and 13, which a terminal would act on, and fill the row
  // exactly.
  for (int b = 0; b < 80; ++b) all += static_cast<char>(b);
  screen.print_text(all);
  EXPECT_EQ(machine.row_text(3), all);
  EXPECT_EQ(machine.video().cursor_row, 3);  // wrapped past row 3 by the advance alone
  EXPECT_EQ(machine.video().cursor_column, 0);
}

TEST_F(TextScreenTest, ColoursAndGeometry) {
  using std::nullopt;
  const struct {
    const char* name;
    // An empty value leaves that part of the attribute as it was.
    std::optional<std::int16_t> fg, bg;
    // The low four bits are the foreground, the next three the background and the top bit the
    // blink. Foreground 31 is 16 + 15, so on background 3 it gives 0x80 + 0x30 + 0x0F = 0xBF;
    // background 11 loses its 8 and becomes 3.
    std::uint8_t want_attribute;
    bool fails;
  } cases[] = {
      {"bright white on cyan", 15, 3, 0x3F, false},
      {"16 and above blink", 31, 3, 0xBF, false},
      {"backgrounds 8-15 are 0-7", 15, 11, 0x3F, false},
      {"foreground 32 fails and changes nothing", 32, 3, 0x07, true},
      {"foreground -1 fails", -1, nullopt, 0x07, true},
      {"background 16 fails after the foreground applied", 15, 16, 0x0F, true},
      {"background alone keeps foreground and blink", nullopt, 1, 0x17, false},
  };
  for (const auto& c : cases) {
    screen.set_width(80);  // attribute back to 7
    bool failed = false;
    try {
      screen.set_colors(c.fg, c.bg);
    } catch (const ProgramError& error) {
      failed = true;
      EXPECT_EQ(error.code, kErrorOutOfRange) << c.name;
    }
    // Compared outside the try block, so that a missing exception and an unwanted one both fail
    // the case.
    EXPECT_EQ(failed, c.fails) << c.name;
    EXPECT_EQ(screen.attribute(), c.want_attribute) << c.name;
  }

  // A border out of range fails after the colours before it were applied.
  screen.set_width(80);
  EXPECT_THROW(screen.set_colors(15, 3, 16), ProgramError);
  EXPECT_EQ(screen.attribute(), 0x3F);
  // 15 is still accepted as a border, one below the value refused above.
  screen.set_colors(std::nullopt, std::nullopt, 15);

  screen.set_colors(15, 3);
  screen.clear_screen();
  for (const ScreenCell& cell : machine.video().cells) EXPECT_EQ(cell, (ScreenCell{32, 0x3F}));
  EXPECT_EQ(machine.video().cursor_row, 0);
  EXPECT_EQ(machine.video().cursor_column, 0);

  // Keeping the geometry changes only the attribute; other geometries are refused.
  screen.set_width(80, -1);
  EXPECT_EQ(screen.attribute(), 7);
  // The cell still has the colours of the earlier clear_screen(): resetting the attribute neither
  // clears nor recolours what is shown.
  EXPECT_EQ(machine.video().at(12, 40), (ScreenCell{32, 0x3F}));
  screen.set_width(255, 25);
  // 80x43 and 80x50 have the right width, so the row count must be checked on its own.
  for (auto [columns, rows] : {std::pair<int, int>{40, -1}, {80, 43}, {80, 50}, {81, 25}, {0, 0}}) {
    EXPECT_THROW(
        screen.set_width(static_cast<std::int16_t>(columns), static_cast<std::int16_t>(rows)),
        ProgramError)
        << columns << "x" << rows;
  }
}

TEST_F(TextScreenTest, LocateChecksBothCoordinates) {
  screen.locate(25, 80);
  EXPECT_EQ(machine.video().cursor_row, 24);
  EXPECT_EQ(machine.video().cursor_column, 79);
  // Each pair has one bad coordinate beside a good one, so a check that looked at the row or the
  // column alone would let some through.
  for (auto [row, column] :
       {std::pair<int, int>{26, 1}, {0, 1}, {1, 0}, {1, 81}, {-5, 1}, {256, 1}}) {
    EXPECT_THROW(screen.locate(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column)),
                 ProgramError)
        << row << "," << column;
  }
  EXPECT_EQ(machine.video().cursor_row, 24);  // a refused locate moves nothing
  // The row kept is the one from the first locate, since the refused calls in between stored
  // nothing.
  screen.locate(TextScreen::kKeepCoordinate, 3);
  EXPECT_EQ(machine.video().cursor_row, 24);
  EXPECT_EQ(machine.video().cursor_column, 2);
}

TEST_F(TextScreenTest, CursorVisibilityPersists) {
  EXPECT_FALSE(machine.video().cursor_visible);
  screen.show_cursor(1);
  screen.print_text("abc");
  screen.end_line();
  screen.clear_screen();
  EXPECT_TRUE(machine.video().cursor_visible);
  screen.show_cursor(0);
  // Moving the cursor must not bring it back once it is hidden.
  screen.locate(3, 3);
  EXPECT_FALSE(machine.video().cursor_visible);
}

TEST_F(TextScreenTest, PendingBreakEndsTheProgramBeforeWriting) {
  keyboard.on_key_event(KeyEvent::ctrl_break());
  // A pending break does not stop a locate; it is the print that throws.
  screen.locate(1, 1);
  EXPECT_THROW(screen.print_text("x"), ProgramEnd);
  // Still blank: the break is looked for before the first cell is written, and throwing uses the
  // request up.
  EXPECT_EQ(machine.video().at(0, 0).character, 32);
  EXPECT_FALSE(keyboard.break_requested());
}

}  // namespace
}  // namespace psr
