// The renderer's bytes, fed to a real terminal emulator and read back as cells, colours,
// cursor, damage and scrolling: glyphs, colours, diffs, the cursor and terminals of other
// sizes, on terminals that erase with the background and on those that do not.
#include "machine/terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "terminal/vterm_emulator.hpp"

namespace psr {

// Names the terminal in failure messages (found by argument-dependent lookup).
[[maybe_unused]] static void PrintTo(const TerminalCapabilities& terminal, std::ostream* out) {
  *out << (terminal.color_mode == ColorMode::TrueColor ? "TrueColor" : "Ansi16")
       << (terminal.erase_keeps_background ? "Erasing" : "Writing");
}

namespace {

using namespace test;

// A frame with every cell different: glyph and attribute from a seeded generator.
VideoMemory random_frame(std::mt19937& random) {
  // The generator yields 32-bit numbers and each cast keeps the low 8 bits. Braces evaluate left
  // to right, so the character takes the first number and the attribute the second on any
  // compiler, and a fixed seed gives the same frames again.
  VideoMemory frame;
  for (ScreenCell& cell : frame.cells) {
    cell = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
  }
  return frame;
}

// Both colour modes, on terminals that erase with the background and on those that do not.
class RendererModeTest : public testing::TestWithParam<TerminalCapabilities> {};
// Each TEST_P below runs once for each of these four terminals, so an expectation there must hold
// whether the renderer erases blanks or writes them.
INSTANTIATE_TEST_SUITE_P(EveryTerminal, RendererModeTest,
                         testing::Values(TerminalCapabilities{ColorMode::Ansi16, false},
                                         TerminalCapabilities{ColorMode::Ansi16, true},
                                         TerminalCapabilities{ColorMode::TrueColor, false},
                                         TerminalCapabilities{ColorMode::TrueColor, true}),
                         [](const testing::TestParamInfo<TerminalCapabilities>& param) {
                           // GoogleTest needs these suffixes to be unique and made of letters,
                           // digits and underscores; the colour mode alone would name two
                           // terminals alike.
                           return std::string(mode_name(param.param.color_mode)) +
                                  (param.param.erase_keeps_background ? "Erasing" : "Writing");
                         });

// ---- Glyphs, colours, blink -----------------------------------------------------------------

TEST(RendererGlyphs, EveryByteShowsItsCodePage437Glyph) {
  // Byte n goes into cell n, counted along the rows: 219 lands at row 219 / 80 = 2, column 219 %
  // 80 = 59. The lookup below relies on the same arithmetic.
  VideoMemory frame;
  for (int byte = 0; byte < 256; ++byte) {
    frame.cells[static_cast<std::size_t>(byte)] = {static_cast<std::uint8_t>(byte), 0x07};
  }
  Renderer renderer({ColorMode::Ansi16});
  Emulator terminal(kRows, kColumns);
  terminal.feed(renderer.render(frame, {}));

  struct Case {
    int byte;
    char32_t glyph;
  };
  // These glyphs are spelled out by hand as fixed points beside the comparison of the whole frame:
  // control codes that have pictures, both blank ends of the table, a shade, a block and a Greek
  // letter.
  const Case named[] = {{0, U' '},        {1, U'\u263A'},   {13, U'\u266A'},  {27, U'\u2190'},
                        {32, U' '},       {65, U'A'},       {127, U'\u2302'}, {176, U'\u2591'},
                        {219, U'\u2588'}, {224, U'\u03B1'}, {255, U' '}};
  for (const Case& c : named) {
    EXPECT_EQ(terminal.cell(c.byte / kColumns, c.byte % kColumns).glyph, c.glyph)
        << "byte " << c.byte;
  }
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16), "");
  EXPECT_EQ(terminal.scrolls(), 0);
}

// Every attribute byte (16 foregrounds x 8 backgrounds x blink) on its own cell.
TEST_P(RendererModeTest, EveryAttributeShowsThePcColoursAndBlink) {
  // A visible letter in each cell makes the foreground matter; on a blank only the background
  // would show. The attribute holds the foreground in its low four bits, the background in the
  // next three and blink in the top one.
  VideoMemory frame = filled(0x07, 'X');
  for (int attribute = 0; attribute < 256; ++attribute) {
    frame.cells[static_cast<std::size_t>(attribute)].attribute =
        static_cast<std::uint8_t>(attribute);
  }
  Renderer renderer(GetParam());
  Emulator terminal(kRows, kColumns);
  terminal.feed(renderer.render(frame, {}));
  EXPECT_EQ(terminal.mismatches(frame, GetParam().color_mode), "");
}

// The full screen with every cell different, then changes of every size in a row of frames:
// after each frame the terminal shows exactly the video memory, and never scrolled.
TEST_P(RendererModeTest, DiffedFramesKeepTheTerminalEqualToVideoMemory) {
  // The seed is fixed, so a failure at some step comes back at the same step on the next run.
  std::mt19937 random(2026);
  Renderer renderer(GetParam());
  Emulator terminal(kRows, kColumns);
  VideoMemory frame = random_frame(random);
  for (int step = 0; step < 40; ++step) {
    terminal.feed(renderer.render(frame, {}));
    ASSERT_EQ(terminal.mismatches(frame, GetParam().color_mode), "") << "step " << step;
    // Rendering the unchanged frame again must give no bytes at all: the renderer has to remember
    // what it last sent, not merely send something harmless.
    ASSERT_EQ(renderer.render(frame, {}), "") << "step " << step;
    // The number of changes doubles from 1 at step 0 to 1024 at step 10, then starts at 1 again at
    // step 11. Cells are picked with repeats, so fewer than that many may differ.
    const int changes = 1 << (step % 11);
    for (int k = 0; k < changes; ++k) {
      ScreenCell& cell = frame.cells[random() % frame.cells.size()];
      // About half the changes keep the attribute and touch only the character, so glyph changes
      // are tried both with and without a change of colour. The old attribute is read before the
      // new cell is assigned over it.
      cell = {static_cast<std::uint8_t>(random()),
              random() % 2 ? cell.attribute : static_cast<std::uint8_t>(random())};
    }
  }
  EXPECT_EQ(terminal.scrolls(), 0);
}

TEST(RendererGlyphs, BottomRightCellIsWrittenWithoutScrolling) {
  VideoMemory frame = filled(0x3F);
  print_at(frame, 0, 0, "top");
  // Columns 77 to 79 of row 24 end in the last cell of the screen. A terminal that wraps there
  // would scroll the picture up by a line, and "top" would leave row 0.
  print_at(frame, 24, 77, "end");
  Renderer renderer({ColorMode::Ansi16});
  Emulator terminal(kRows, kColumns);
  terminal.feed(renderer.render(frame, {}));
  EXPECT_EQ(terminal.text(0, 0, 3), "top");
  EXPECT_EQ(terminal.text(24, 77, 80), "end");
  EXPECT_EQ(terminal.scrolls(), 0);
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16), "");
}

// ---- Exact bytes of small changes -----------------------------------------------------------

// One renderer through a story of frames; each step names its change and the whole output.
TEST(RendererDiff, SmallChangesGiveSmallExactOutput) {
  // The steps share one frame and one renderer, so each output depends on the steps before it;
  // moving or removing one changes what later ones must print.
  struct Step {
    const char* change;
    void (*edit)(VideoMemory&);
    std::string bytes;
  };
  const Step steps[] = {
      {"the same frame again", [](VideoMemory&) {}, ""},
      {"one cell",
       [](VideoMemory& f) {
         // Cells count from 0 and the terminal from 1, so (5, 10) becomes 6;11. Attribute 0x3F is
         // foreground 15, bright white (97), on background 3, cyan (46).
         f.at(5, 10) = {'X', 0x3F};
       },
       "\x1b[?2026h\x1b[6;11H\x1b[97;46mX\x1b[m\x1b[?2026l"},
      {"the bottom-right cell",
       [](VideoMemory& f) {
         f.at(24, 79) = {'Z', 0x07};
       },
       "\x1b[?2026h\x1b[25;80H\x1b[37;40mZ\x1b[m\x1b[?2026l"},
      {"a smiling face at the top left",
       [](VideoMemory& f) {
         // The home position needs no numbers, so the move is just CSI H. The character is byte 1,
         // which must come out as its code page 437 picture and not as a control code.
         f.at(0, 0) = {1, 0x3F};
       },
       "\x1b[?2026h\x1b[H\x1b[97;46m\u263A\x1b[m\x1b[?2026l"},
      {"two cells one apart: the gap is written again",
       [](VideoMemory& f) {
         // The cell between them is a blank in the same colours. Writing it costs one byte, while
         // even the shortest move to the right takes three. The column is left out of the move
         // because it is the first.
         f.at(12, 0) = {'a', 0x07};
         f.at(12, 2) = {'b', 0x07};
       },
       "\x1b[?2026h\x1b[13H\x1b[37;40ma b\x1b[m\x1b[?2026l"},
      {"a run with blink, then a new foreground; a far cell on the same row",
       [](VideoMemory& f) {
         // Only what differs is selected: blink is added for 'b', then 'c' changes the foreground
         // and turns blink off with 25 while the black background stays. After 'c' the cursor is
         // at column 13, so reaching column 40 takes a move of 27, and 'd' needs no colours of its
         // own.
         f.at(12, 10) = {'a', 0x07};
         f.at(12, 11) = {'b', 0x87};
         f.at(12, 12) = {'c', 0x0E};
         f.at(12, 40) = {'d', 0x0E};
       },
       "\x1b[?2026h\x1b[13;11H\x1b[37;40ma\x1b[5mb\x1b[93;25mc\x1b[27Cd\x1b[m\x1b[?2026l"},
      {"the cursor shown",
       [](VideoMemory& f) {
         // No cell changes here, so the output has no colours and no closing reset, just the move
         // and the cursor switched on.
         f.cursor_visible = true;
         f.cursor_row = 4;
         f.cursor_column = 62;
       },
       "\x1b[?2026h\x1b[5;63H\x1b[?25h\x1b[?2026l"},
      {"a key echoed at the cursor: hidden while drawing, already in place after",
       [](VideoMemory& f) {
         // Writing 'Y' at column 62 leaves the terminal's cursor at column 63, which is where the
         // frame wants it, so no second move follows before the cursor is shown again.
         f.at(4, 62) = {'Y', 0x3F};
         f.cursor_column = 63;
       },
       "\x1b[?2026h\x1b[?25l\x1b[5;63H\x1b[97;46mY\x1b[m\x1b[?25h\x1b[?2026l"},
      {"the cursor moved", [](VideoMemory& f) { f.cursor_row = 24; },
       "\x1b[?2026h\x1b[25;64H\x1b[?2026l"},
      {"the cursor hidden", [](VideoMemory& f) { f.cursor_visible = false; },
       "\x1b[?2026h\x1b[?25l\x1b[?2026l"},
      {"the hidden cursor moved", [](VideoMemory& f) { f.cursor_row = 0; }, ""},
  };
  Renderer renderer({ColorMode::Ansi16});
  VideoMemory frame;  // spaces in light grey on black, cursor hidden
  // The first frame paints the whole screen and its bytes are dropped. It only gives the steps a
  // known picture to differ from; without it the first step could not be empty.
  renderer.render(frame, {});
  for (const Step& step : steps) {
    step.edit(frame);
    EXPECT_EQ(renderer.render(frame, {}), step.bytes) << step.change;
  }
}

// The attributes of the terminal are its defaults between frames; a cell's SGR sets both
// colours, and blink only when on.
TEST(RendererDiff, OneCellSelectsItsColoursInEachMode) {
  struct Case {
    ColorMode mode;
    std::uint8_t attribute;
    std::string sgr;
  };
  // The PC numbers its colours in another order than ANSI: in 0x61 foreground 1 is blue, ANSI 34,
  // and background 6 is brown, ANSI 43. In 0x8E the top bit means blink, so the background is 0
  // and not 8. True colour sends the PC's own shades, with brown as 170, 85, 0.
  const Case cases[] = {
      {ColorMode::Ansi16, 0x3F, "97;46"},
      {ColorMode::Ansi16, 0x61, "34;43"},
      {ColorMode::Ansi16, 0x8E, "93;40;5"},
      {ColorMode::TrueColor, 0x3F, "38;2;255;255;255;48;2;0;170;170"},
      {ColorMode::TrueColor, 0x16, "38;2;170;85;0;48;2;0;0;170"},
      {ColorMode::TrueColor, 0xF8, "38;2;85;85;85;48;2;170;170;170;5"},
  };
  for (const Case& c : cases) {
    // A new renderer for each case, shown a plain frame first, so that no case inherits colours or
    // cells from the one before.
    Renderer renderer({c.mode});
    VideoMemory frame;
    renderer.render(frame, {});
    frame.at(5, 10) = {'X', c.attribute};
    EXPECT_EQ(renderer.render(frame, {}),
              "\x1b[?2026h\x1b[6;11H\x1b[" + c.sgr + "mX\x1b[m\x1b[?2026l")
        << mode_name(c.mode) << " attribute " << int{c.attribute};
  }
}

TEST(RendererDiff, OneChangedCellTouchesOnlyThatCell) {
  VideoMemory frame = filled(0x3F);
  print_at(frame, 1, 18, "Welcome To The Paper, Scissors, Rock Game!");
  Renderer renderer({ColorMode::Ansi16});
  Emulator terminal(kRows, kColumns);
  terminal.feed(renderer.render(frame, {}));
  // 25 rows of 80 cells. The first frame has to touch all of them, since the renderer can't know
  // what the terminal held.
  EXPECT_EQ(terminal.damaged().size(), 2000u);

  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{1, 20}, {24, 79}, {0, 0}}) {
    frame.at(row, column).character = '*';
    const std::string bytes = renderer.render(frame, {});
    terminal.feed(bytes);
    // The longest case is the bottom-right cell: 16 bytes for the frame's two marks, 8 for the
    // move, 8 for the colours, 1 for the star and 3 for the reset make 36.
    EXPECT_LE(bytes.size(), 40u) << row << "," << column;
    // This counts on the damage being that of the latest feed alone; the 2000 cells of the first
    // frame must not be in it.
    EXPECT_EQ(terminal.damaged(), (std::set<std::pair<int, int>>{{row, column}}));
    EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16), "");
  }
}

TEST_P(RendererModeTest, InvalidateRepaintsEveryCellFromResetAttributes) {
  VideoMemory frame = filled(0x3F);
  print_at(frame, 10, 4, "Thanks For Playing... Good Bye!");
  Renderer renderer(GetParam());
  renderer.render(frame, {});
  EXPECT_EQ(renderer.render(frame, {}), "");

  // The terminal was given back and taken again: it shows something else entirely.
  Emulator terminal(kRows, kColumns);
  // The emulator has seen none of the earlier output, so a cell the renderer wrongly thinks is up
  // to date would still show the filler.
  terminal.fill_with_sentinel();
  renderer.invalidate();
  const std::string bytes = renderer.render(frame, {});
  terminal.feed(bytes);
  EXPECT_EQ(terminal.damaged().size(), 2000u);
  EXPECT_EQ(terminal.mismatches(frame, GetParam().color_mode), "");
  // The first 'm' ends the first colour sequence, and the last CSI before it is where that
  // sequence starts. If it starts with "0;" both searches find the same place; otherwise the first
  // finds an earlier one or nothing. The reset is needed because the attributes left in the
  // terminal are unknown.
  const std::size_t first_sgr = bytes.find('m');
  ASSERT_NE(first_sgr, std::string::npos);
  EXPECT_EQ(bytes.rfind("\x1b[0;", first_sgr), bytes.rfind("\x1b[", first_sgr))
      << "the first SGR resets the attributes";
  EXPECT_EQ(renderer.render(frame, {}), "");
}

// ---- Cursor ---------------------------------------------------------------------------------

TEST(RendererCursor, ShownWherePlacedAndHiddenWhenHidden) {
  struct Case {
    bool visible;
    int row;
    int column;
  };
  // Both corners of the last column and row are among the places, because a cursor there is the
  // likeliest to wrap or scroll. The hidden cases check that a cursor shown before is switched off
  // again.
  const Case cases[] = {{true, 4, 62}, {true, 0, 0},   {false, 10, 0},
                        {true, 24, 0}, {true, 24, 79}, {false, 24, 79}};
  Renderer renderer({ColorMode::Ansi16});
  Emulator terminal(kRows, kColumns);
  VideoMemory frame = filled(0x3F);
  for (const Case& c : cases) {
    frame.cursor_visible = c.visible;
    frame.cursor_row = c.row;
    frame.cursor_column = c.column;
    // Drawing on row 12 takes the terminal's cursor away from its place, so the renderer has to
    // bring it back. The cell changes only when the column is new: for 62, for the first 0 and for
    // the first 79.
    frame.at(12, c.column).character = 'x';  // cells drawn in the same frame
    terminal.feed(renderer.render(frame, {}));
    EXPECT_EQ(terminal.cursor_visible(), c.visible) << c.row << "," << c.column;
    // A hidden cursor's place is not checked: the renderer need not move it, as the step "the
    // hidden cursor moved" expects.
    if (c.visible) {
      EXPECT_EQ(terminal.cursor(), std::make_pair(c.row, c.column));
    }
  }
  EXPECT_EQ(terminal.scrolls(), 0);
}

// ---- Terminals of other sizes ---------------------------------------------------------------

TEST(RendererSize, SmallerTerminalShowsTheTopLeftAndANoticeWhenContentIsCutOff) {
  struct Case {
    TerminalSize size;
    void (*content)(VideoMemory&);
    std::string notice;  // "" for none
  };
  // The notice is the longest wording that fits the width: 68 characters with the request to
  // enlarge, 41 without it (too long for 40 columns), 31 for the short form, and 12 for "Needs
  // 80x25.", which just fills 12 columns. At 3 columns it is cut. A cut-off cell calls for it by a
  // visible glyph or by a background that stands out.
  const Case cases[] = {
      {{80, 24},
       [](VideoMemory& f) { print_at(f, 24, 10, "x", 0x07); },
       "Terminal is 80x24: this game needs 80x25. Please enlarge the window."},
      {{80, 24}, [](VideoMemory&) {}, ""},
      {{80, 24}, [](VideoMemory& f) { print_at(f, 24, 0, "\xFF\x20", 0x0F); }, ""},
      {{80, 24},
       [](VideoMemory& f) { f.at(24, 79).attribute = 0x10; },
       "Terminal is 80x24: this game needs 80x25. Please enlarge the window."},
      {{79, 25},
       [](VideoMemory& f) { print_at(f, 3, 79, "x", 0x07); },
       "Terminal is 79x25: this game needs 80x25. Please enlarge the window."},
      {{40, 10},
       [](VideoMemory& f) {
         // The 55 characters run from column 7 to column 61, so the text is cut at column 40
         // although its row is well inside the ten that fit.
         print_at(f, 4, 7, "Would You Like To Play The Paper-Scissors-Rock Game...?");
       },
       "Terminal is 40x10: needs 80x25."},
      {{80, 24},
       [](VideoMemory& f) { print_at(f, 24, 0, "    ", 0x8F); },
       ""},  // blanks that differ only in foreground and blink show nothing
      {{80, 24},
       [](VideoMemory& f) {
         f.cells.fill({' ', 0x3F});
       },
       ""},  // the game's screens: the background only carries on
      {{50, 12},
       [](VideoMemory& f) {
         f.cells.fill({' ', 0x3F});
       },
       ""},
      {{79, 25},
       [](VideoMemory& f) { f.at(3, 79).attribute = 0x17; },
       "Terminal is 79x25: this game needs 80x25. Please enlarge the window."},
      {{12, 3}, [](VideoMemory& f) { print_at(f, 4, 0, "x"); }, "Needs 80x25."},
      {{3, 2}, [](VideoMemory& f) { print_at(f, 4, 0, "x"); }, "80x"},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows);
    VideoMemory frame = filled(0x07);
    print_at(frame, 0, 0, "top left", 0x3F);
    frame.cursor_visible = true;  // at row 1, column 1
    // The case's edit comes last, so the two cases that fill the whole frame also wipe out "top
    // left" and leave one plain background.
    c.content(frame);

    Renderer renderer({ColorMode::Ansi16});
    Emulator terminal(kRows + 5, kColumns + 20);  // larger, to see any write outside
    terminal.fill_with_sentinel();
    terminal.feed(renderer.render(frame, c.size));
    const int width = c.size.columns;
    const int height = c.size.rows;

    // Together with the count below this proves that the output covers exactly the given size:
    // nothing outside it is touched and no cell inside is left with the filler.
    for (const auto& [row, column] : terminal.damaged()) {
      ASSERT_TRUE(row < height && column < width) << name << " wrote " << row << "," << column;
    }
    EXPECT_EQ(terminal.damaged().size(), static_cast<std::size_t>(width * height)) << name;
    // The notice takes the terminal's last row, so that row is left out of the comparison with
    // video memory and checked on its own.
    const int frame_rows = c.notice.empty() ? height : height - 1;
    EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16, frame_rows, width), "") << name;
    if (!c.notice.empty()) {
      // The rest of the row must be blank: 31 characters on 40 columns leave 9 spaces. The
      // subtraction is unsigned, so a notice listed in the cases must not be longer than the
      // width.
      const std::string padding(static_cast<std::size_t>(width) - c.notice.size(), ' ');
      EXPECT_EQ(terminal.text(height - 1, 0, width), c.notice + padding) << name;
      EXPECT_EQ(terminal.cell(height - 1, 0).background, indexed(1)) << name << ": on red";
      EXPECT_EQ(terminal.cell(height - 1, 0).foreground, indexed(15)) << name;
    }
    // The notice is drawn on the last row, yet the cursor must end up where the frame puts it.
    EXPECT_TRUE(terminal.cursor_visible()) << name;
    EXPECT_EQ(terminal.cursor(), std::make_pair(0, 0)) << name;
    EXPECT_EQ(terminal.scrolls(), 0) << name;
  }
}

TEST(RendererSize, NoticeComesAndGoesWithTheContent) {
  const TerminalSize size{80, 24};
  VideoMemory frame = filled(0x07);
  // This is the last row that fits, the one the notice will cover. Its text lets the final
  // comparison tell whether the row came back.
  print_at(frame, 23, 0, "row 24");
  Renderer renderer({ColorMode::Ansi16});
  Emulator terminal(size.rows, size.columns);

  terminal.feed(renderer.render(frame, size));
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16, 24), "");

  print_at(frame, 24, 0, "row 25");
  terminal.feed(renderer.render(frame, size));
  EXPECT_EQ(terminal.text(23, 0, 18), "Terminal is 80x24:");

  print_at(frame, 24, 0, "ROW 25");  // changes only what cannot be seen
  EXPECT_EQ(renderer.render(frame, size), "");

  // Row 23 of the frame has not changed since the start, yet it must be drawn again once the
  // notice goes. The renderer therefore has to compare with what the terminal shows and not just
  // with the previous frame.
  print_at(frame, 24, 0, "      ", 0x07);
  terminal.feed(renderer.render(frame, size));
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16, 24), "");
  EXPECT_EQ(terminal.scrolls(), 0);
}

// The window shrinks and grows again; meanwhile the terminal reflows and pulls lines back on
// its own. After each resize nothing but the picture is left: every cell outside it erased
// to the terminal's default background, no notice once nothing is cut off.
TEST_P(RendererModeTest, ResizeLeavesNothingOutsideThePicture) {
  const ColorMode mode = GetParam().color_mode;
  VideoMemory frame = filled(0x3F);
  print_at(frame, 4, 7, "Would You Like To Play The Paper-Scissors-Rock Game...?");
  // Ten characters from column 70 to column 79, so both the last row and the last column hold
  // something: any size smaller than 80x25 cuts some of it off.
  print_at(frame, 24, 70, "bottom row");
  Renderer renderer(GetParam());
  Emulator terminal(kRows, kColumns);
  terminal.feed(renderer.render(frame, {}));

  struct Step {
    TerminalSize size;
    const char* notice;  // on the last row, "" for none
  };
  const Step steps[] = {
      {{50, 12}, "Terminal is 50x12: this game needs 80x25."},
      {{120, 40}, ""},
      {{80, 24}, "Terminal is 80x24: this game needs 80x25. Please enlarge the window."},
      {{100, 30}, ""},
      {{80, 25}, ""},
  };
  for (const Step& step : steps) {
    const std::string name =
        std::to_string(step.size.columns) + "x" + std::to_string(step.size.rows);
    // The renderer hears of the resize only through the size passed to render; invalidate is not
    // called. A new size alone must make it repaint and erase everything, whatever the terminal
    // did to its lines meanwhile.
    terminal.resize(step.size.rows, step.size.columns);
    terminal.draw_locally("\x1b[H\x1b[33;44m\x1b[J");  // stale colours everywhere ...
    terminal.fill_with_sentinel();                     // ... and stale text
    terminal.feed(renderer.render(frame, step.size));
    const int width = std::min(step.size.columns, kColumns);
    const int height = std::min(step.size.rows, kRows);
    const int picture_rows = *step.notice == '\0' ? height : height - 1;
    EXPECT_EQ(terminal.mismatches(frame, mode, picture_rows, width), "") << name;
    if (*step.notice != '\0') {
      // Only as many characters as the expected text has are compared, so the blanks after the
      // notice don't matter here.
      EXPECT_EQ(
          terminal.text(height - 1, 0, static_cast<int>(std::string_view(step.notice).size())),
          step.notice)
          << name;
    }
    const ShownCell erased{U' ', "default foreground", "default background", false, false};
    int left_over = 0;
    // Rows that hold the picture are checked from column 80 on, the rows below it from column 0.
    // At 100x30 that is 25 x 20 + 5 x 100 = 1000 cells; at 80x25 and smaller there are none.
    for (int row = 0; row < step.size.rows; ++row) {
      for (int column = row < kRows ? kColumns : 0; column < step.size.columns; ++column) {
        // Each wrong cell is counted, but only the first is described, so one missed erase does
        // not flood the log with thousands of failures.
        if (terminal.cell(row, column) != erased && left_over++ == 0) {
          ADD_FAILURE() << name << ": row " << row << " column " << column << " shows "
                        << describe(terminal.cell(row, column));
        }
      }
    }
    EXPECT_EQ(left_over, 0) << name;
    EXPECT_EQ(renderer.render(frame, step.size), "") << name;
  }
  EXPECT_EQ(terminal.scrolls(), 0);
}

TEST(RendererSize, CursorOutsideTheTerminalIsHidden) {
  VideoMemory frame = filled(0x3F);
  frame.cursor_visible = true;
  frame.cursor_row = 24;
  print_at(frame, 24, 0, "x");
  Renderer renderer({ColorMode::Ansi16});
  // At full size the cursor on row 24 is shown, so the renderer has it switched on when the
  // smaller size arrives and must switch it off.
  renderer.render(frame, {});

  Emulator terminal(24, 80);
  terminal.fill_with_sentinel();
  terminal.feed(renderer.render(frame, {80, 24}));
  EXPECT_EQ(terminal.damaged().size(), 80u * 24u);
  EXPECT_FALSE(terminal.cursor_visible());
  // The "x" on row 24 is what calls for the notice. The cursor must not appear on it, as it would
  // if its row were just limited to the last one that fits.
  EXPECT_EQ(terminal.text(23, 0, 18), "Terminal is 80x24:");
}

// The last frame before the terminal is given back takes a shown notice away and never
// brings one: nothing would take it away afterwards.
TEST(RendererSize, LastFrameHasNoNotice) {
  const TerminalSize size{80, 24};
  VideoMemory frame = filled(0x3F);
  print_at(frame, 9, 4, "Thanks For Playing... Good Bye!");
  print_at(frame, 24, 0, "cut off");
  Renderer renderer({ColorMode::Ansi16});
  Emulator terminal(size.rows, size.columns);
  terminal.feed(renderer.render(frame, size));
  // Without a notice on the screen the next comparison would pass without proving that render_last
  // takes one away, so the test stops here if there is none.
  ASSERT_EQ(terminal.text(23, 0, 18), "Terminal is 80x24:");
  terminal.feed(renderer.render_last(frame, size));
  // All 24 rows are compared, including the last, where the notice was: the picture's own row must
  // be back even though "cut off" is still out of sight.
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16, 24), "");

  // A renderer whose first frame is also its last paints everything from scratch, and must leave
  // the notice out there too. The terminal already shows the right picture, so a notice drawn now
  // would appear as a mismatch.
  Renderer fresh({ColorMode::Ansi16});
  terminal.feed(fresh.render_last(frame, size));
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16, 24), "");
}

}  // namespace
}  // namespace psr
