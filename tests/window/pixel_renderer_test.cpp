// The text mode's picture of the cells: glyph dots, the ninth column, every colour, the
// blink in both phases and the underline cursor; which cells a new screen draws again, and
// that drawing only those leaves the picture a whole drawing makes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine/text_mode/pixel_renderer.hpp"

namespace psr {
namespace {

using text_mode::BlinkPhase;

// Draws small screens with render_pixels and reads the frame back pixel by pixel, against pictures
// or RGB values written out by hand. The later tests work on pairs of screens: changed_cells names
// the cells that look different, cell_areas turns a set into rectangles, and render_cells redraws
// only the set over an earlier frame. In a BlinkPhase the first flag shows the cursor and the
// second the blinking text. A changed set holds only against the screen and phase its frame was
// last drawn with, so those three have to move forward together.
constexpr BlinkPhase kAllShown{true, true};

// Every glyph has its first and last columns set on every row, so that the ninth column
// shows whether it repeats the eighth.
TextModeFont edge_font() {
  TextModeFont font;
  // 0x81 sets the leftmost and rightmost of a row's eight dots, giving "#......#" before the ninth
  // column is added.
  for (TextModeFont::Glyph& glyph : font.glyphs) glyph.fill(0x81);
  return font;
}

// A cell drawn as text: '#' foreground, '.' background, one string per scan line.
std::vector<std::string> cell_picture(const PixelFrame& frame, int row, int column,
                                      std::uint32_t foreground, std::uint32_t background) {
  std::vector<std::string> lines;
  for (int y = 0; y < PixelFrame::kCellHeight; ++y) {
    std::string line;
    for (int x = 0; x < PixelFrame::kCellWidth; ++x) {
      // Cells are 9 by 16 pixels, so the cell at row 7, column 40 starts at x = 360, y = 112.
      const std::uint32_t pixel =
          frame.at(column * PixelFrame::kCellWidth + x, row * PixelFrame::kCellHeight + y);
      // A pixel of neither colour becomes '?', which no expected picture contains, so a wrong
      // shade fails the comparison as surely as a misplaced dot.
      line += pixel == foreground ? '#' : pixel == background ? '.' : '?';
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> picture(const std::string& glyph_line, bool cursor = false) {
  std::vector<std::string> lines(PixelFrame::kCellHeight, glyph_line);
  if (cursor) lines[13] = lines[14] = "#########";
  return lines;
}

TEST(PixelRenderer, ShadesAreTheAdaptersSixteen) {
  // Bits 0, 1 and 2 of the index add 0xAA of blue, green and red, and bit 3 adds 0x55 to all
  // three: 9 is 0x0000AA + 0x555555 = 0x5555FF. Entry 6 is the exception, brown with its green
  // halved to 0x55 instead of a dark yellow 0xAAAA00.
  const std::uint32_t want[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int color = 0; color < 16; ++color) EXPECT_EQ(pc_color_rgb(color), want[color]) << color;
}

TEST(PixelRenderer, CellsByGlyphAttributeBlinkAndCursor) {
  const TextModeFont font = edge_font();
  struct Case {
    const char* what;
    std::uint8_t character;
    std::uint8_t attribute;
    BlinkPhase phase;
    bool cursor_on;
    std::vector<std::string> want;
  };
  const std::string letter = "#......#.";
  const std::string joined = "#......##";
  const std::string hidden = ".........";
  // 0x3F is foreground 15 on background 3. 0xBF is the same pair with bit 7, the blink bit, set,
  // so one pair of RGB values serves every case. A hidden blinking cell keeps its background, and
  // the cursor is still drawn over it.
  const Case cases[] = {
      {"a letter: ninth column blank", 'A', 0x3F, kAllShown, false, picture(letter)},
      {"line drawing: ninth repeats eighth", 0xC4, 0x3F, kAllShown, false, picture(joined)},
      {"just below the line-drawing range", 0xBF, 0x3F, kAllShown, false, picture(letter)},
      {"first of the range", 0xC0, 0x3F, kAllShown, false, picture(joined)},
      {"last of the range", 0xDF, 0x3F, kAllShown, false, picture(joined)},
      {"just above the range", 0xE0, 0x3F, kAllShown, false, picture(letter)},
      {"blinking, shown phase", 'A', 0xBF, {true, true}, false, picture(letter)},
      {"blinking, hidden phase", 'A', 0xBF, {true, false}, false, picture(hidden)},
      {"not blinking, hidden phase", 'A', 0x3F, {true, false}, false, picture(letter)},
      {"cursor, shown phase", 'A', 0x3F, kAllShown, true, picture(letter, true)},
      {"cursor, hidden phase", 'A', 0x3F, {false, true}, true, picture(letter)},
      {"cursor on a hidden blinking cell", 'A', 0xBF, {true, false}, true, picture(hidden, true)},
      {"cursor on line drawing", 0xC4, 0x3F, kAllShown, true, picture(joined, true)},
  };
  for (const Case& c : cases) {
    VideoMemory video;
    video.at(7, 40) = {c.character, c.attribute};
    video.cursor_row = 7;
    video.cursor_column = 40;
    // The cursor sits on the tested cell in every case. It shows only when both this flag and the
    // phase's cursor flag are set.
    video.cursor_visible = c.cursor_on;
    PixelFrame frame;
    render_pixels(video, font, c.phase, frame);
    EXPECT_EQ(cell_picture(frame, 7, 40, 0xFFFFFF, 0x00AAAA), c.want) << c.what;
  }
}

TEST(PixelRenderer, EveryForegroundOnEveryBackgroundInItsOwnCell) {
  VideoMemory video;
  // Only eight backgrounds exist here because attribute bit 7 means blink, not a bright
  // background.
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      // Background 3 with foreground 15 gives 3 << 4 | 15 = 0x3F.
      video.at(background, foreground) = {'A',
                                          static_cast<std::uint8_t>(background << 4 | foreground)};
    }
  }
  // The far corner lands at the picture's far corner.
  video.at(24, 79) = {0xDB, 0x0E};
  PixelFrame frame;
  render_pixels(video, edge_font(), kAllShown, frame);
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const std::uint32_t fg = pc_color_rgb(foreground);
      const std::uint32_t bg = pc_color_rgb(background);
      const int x = foreground * PixelFrame::kCellWidth;
      const int y = background * PixelFrame::kCellHeight;
      EXPECT_EQ(frame.at(x, y + 5), fg) << foreground << " on " << background;
      EXPECT_EQ(frame.at(x + 3, y + 5), bg) << foreground << " on " << background;
      EXPECT_EQ(frame.at(x + 8, y + 5), bg) << foreground << " on " << background;
    }
  }
  // The last pixel, 80 * 9 - 1 by 25 * 16 - 1, is in the ninth column of the corner cell. It has
  // the foreground colour because 0xDB is in the range that repeats the eighth.
  EXPECT_EQ(frame.at(719, 399), pc_color_rgb(14));
  EXPECT_EQ(frame.at(711, 384), pc_color_rgb(14));
  EXPECT_EQ(frame.at(702, 384), pc_color_rgb(7));  // the cell before: light grey on black
  EXPECT_EQ(frame.at(712, 384), pc_color_rgb(0));
}

// A font whose every glyph differs from every other, so that a cell drawn with a stale
// character shows.
TextModeFont numbered_font() {
  TextModeFont font;
  for (std::size_t code = 0; code < font.glyphs.size(); ++code) {
    for (std::size_t line = 0; line < PixelFrame::kCellHeight; ++line) {
      font.glyphs[code][line] = static_cast<std::uint8_t>(code * 7 + line * 31 + 1);
    }
  }
  return font;
}

// The cells of a set, as "row,column" in order.
std::vector<std::string> cells_of(const CellSet& cells) {
  std::vector<std::string> named;
  // Scanning row by row fixes the order of the names, so expected lists must be written in that
  // order too.
  for (int row = 0; row < VideoMemory::kRows; ++row) {
    for (int column = 0; column < VideoMemory::kColumns; ++column) {
      if (cells.has(row, column)) {
        named.push_back(std::to_string(row) + "," + std::to_string(column));
      }
    }
  }
  return named;
}

// The menu's kind of screen: text on cyan, a blinking word on row 20, the cursor on.
VideoMemory sample_screen() {
  VideoMemory video;
  video.cells.fill({' ', 0x3F});
  const std::string text = "Paper Scissors Rock";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the character is replaced, so the words keep the 0x3F of the fill. The 19 characters
    // take columns 30 to 48.
    video.at(3, 30 + static_cast<int>(i)).character = static_cast<std::uint8_t>(text[i]);
  }
  // 0xBE is yellow on cyan with the blink bit set. These five cells are the only ones that react
  // to the text's phase.
  for (int column = 35; column < 40; ++column) video.at(20, column) = {'*', 0xBE};
  video.cursor_row = 10;
  video.cursor_column = 12;
  video.cursor_visible = true;
  return video;
}

TEST(PixelRenderer, ChangedCellsAreThoseDrawnDifferently) {
  // This is the screen before the change in every case of the table, so each variant below differs
  // from it in one respect.
  const VideoMemory screen = sample_screen();
  struct Case {
    const char* what;
    BlinkPhase before_phase;
    VideoMemory after;
    BlinkPhase after_phase;
    std::vector<std::string> want;
  };
  VideoMemory letter = screen;
  letter.at(3, 30).character = 'p';
  VideoMemory colour = screen;
  colour.at(24, 79).attribute = 0x1F;
  VideoMemory moved = screen;
  moved.cursor_column = 13;
  VideoMemory hidden = screen;
  hidden.cursor_visible = false;
  VideoMemory unchanged_glyph = screen;
  // Writing an equal value must not count as a change: the comparison is of what the cells show,
  // not of which were written.
  unchanged_glyph.at(3, 30).attribute = 0x3F;  // as it was
  const std::vector<std::string> blinking = {"20,35", "20,36", "20,37", "20,38", "20,39"};
  const Case cases[] = {
      {"nothing changed", kAllShown, screen, kAllShown, {}},
      {"the cursor's blink: its cell alone", kAllShown, screen, {false, true}, {"10,12"}},
      {"the cursor back", {false, true}, screen, kAllShown, {"10,12"}},
      {"the text's blink: the blinking cells alone", kAllShown, screen, {true, false}, blinking},
      {"both blinks",
       kAllShown,
       screen,
       {false, false},
       {"10,12", "20,35", "20,36", "20,37", "20,38", "20,39"}},
      {"a character", kAllShown, letter, kAllShown, {"3,30"}},
      {"an attribute, in the far corner", kAllShown, colour, kAllShown, {"24,79"}},
      {"the cursor moved: where it was and where it is",
       kAllShown,
       moved,
       kAllShown,
       {"10,12", "10,13"}},
      {"the cursor moved in its hidden phase: nothing shows",
       {false, true},
       moved,
       {false, true},
       {}},
      {"the cursor turned off", kAllShown, hidden, kAllShown, {"10,12"}},
      {"the cursor turned off in its hidden phase", {false, true}, hidden, {false, true}, {}},
      {"a cell written as it was", kAllShown, unchanged_glyph, kAllShown, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cells_of(changed_cells(screen, c.before_phase, c.after, c.after_phase)), c.want)
        << c.what;
  }
  // The same colours without the blink bit, 0x3E for 0xBE, leave nothing for the text's phase to
  // alter.
  VideoMemory steady = screen;
  steady.at(20, 35).attribute = 0x3E;
  for (int column = 36; column < 40; ++column) steady.at(20, column).attribute = 0x3E;
  EXPECT_TRUE(changed_cells(steady, kAllShown, steady, {true, false}).none())
      << "the text's blink with nothing blinking";
}

TEST(PixelRenderer, CellAreasSpanEachRowAndJoinRowsAlike) {
  const auto cells_at = [](std::initializer_list<std::pair<int, int>> list) {
    CellSet cells;
    for (const auto& [row, column] : list) cells.put(row, column);
    return cells;
  };
  // A rectangle is x, y, width, height in pixels. Cells 3 and 7 of row 2 give x = 27, y = 32 and a
  // width of 5 * 9 = 45, so the untouched cells between them are covered as well. Rows merge only
  // when they are adjacent and have the same span.
  const struct {
    const char* what;
    CellSet cells;
    std::vector<PictureRect> want;
  } cases[] = {
      {"none", {}, {}},
      {"one cell", cells_at({{10, 12}}), {{108, 160, 9, 16}}},
      {"a row's first to its last", cells_at({{2, 3}, {2, 7}}), {{27, 32, 45, 16}}},
      {"rows alike and adjacent: one", cells_at({{4, 1}, {5, 1}, {6, 1}}), {{9, 64, 9, 48}}},
      {"rows apart: two", cells_at({{4, 1}, {6, 1}}), {{9, 64, 9, 16}, {9, 96, 9, 16}}},
      {"adjacent rows of other spans: two",
       cells_at({{4, 1}, {5, 2}}),
       {{9, 64, 9, 16}, {18, 80, 9, 16}}},
      {"every cell: the picture", CellSet::all(), {{0, 0, 720, 400}}},
  };
  for (const auto& c : cases) EXPECT_EQ(cell_areas(c.cells), c.want) << c.what;
}

// Screen after screen, each drawn only where it changed over the last, is the picture a
// whole drawing of it makes.
TEST(PixelRenderer, DrawingTheChangedCellsLeavesTheWholePicture) {
  const TextModeFont font = numbered_font();
  struct Step {
    const char* what;
    // Receives a copy of the previous screen, so each step builds on the ones before it: the
    // cursor turned off late in the list stays off for the last step.
    std::function<void(VideoMemory&)> change;
    BlinkPhase phase;
  };
  const Step steps[] = {
      {"the cursor hides", [](VideoMemory&) {}, {false, true}},
      {"the text's blink hides", [](VideoMemory&) {}, {false, false}},
      {"a word written while hidden",
       [](VideoMemory& v) {
         for (int column = 0; column < 5; ++column) v.at(12, column) = {'W', 0x4E};
       },
       {false, false}},
      {"a blink turned on under the cursor",
       [](VideoMemory& v) { v.at(10, 12).attribute = 0xBF; },
       {true, false}},
      {"the cursor moves to the corner",
       [](VideoMemory& v) {
         v.cursor_row = 24;
         v.cursor_column = 79;
       },
       {true, true}},
      {"the screen cleared",
       [](VideoMemory& v) {
         v.cells.fill({' ', 0x07});
       },
       {true, true}},
      {"the cursor off, the text hidden",
       [](VideoMemory& v) { v.cursor_visible = false; },
       {false, false}},
      {"line drawing in the last column",
       [](VideoMemory& v) {
         v.at(0, 79) = {0xC4, 0x8A};
       },
       {true, true}},
  };
  VideoMemory video = sample_screen();
  BlinkPhase phase = kAllShown;
  PixelFrame drawn;
  // The one whole drawing this frame gets. Afterwards only changed cells are drawn into it, so a
  // cell missed in one step can still show as a difference in later ones.
  render_pixels(video, font, phase, drawn);
  for (const Step& step : steps) {
    VideoMemory next = video;
    step.change(next);
    // The set is worked out from the old screen and phase to the new ones, while the drawing
    // itself uses only the new.
    render_cells(next, font, step.phase, changed_cells(video, phase, next, step.phase), drawn);
    PixelFrame whole;
    render_pixels(next, font, step.phase, whole);
    EXPECT_TRUE(drawn == whole) << step.what;
    // Screen and phase advance together to match what the frame now shows. If either lagged
    // behind, the next changed set would be measured from a picture that is no longer there.
    video = next;
    phase = step.phase;
  }
}

TEST(PixelRenderer, KnowsWhetherAnythingBlinks) {
  VideoMemory video;
  EXPECT_FALSE(any_cell_blinks(video));
  // Setting bit 7 in the very last cell shows that the search reaches the end of the screen and
  // needs no particular character.
  video.at(24, 79).attribute = 0x8F;
  EXPECT_TRUE(any_cell_blinks(video));
}

}  // namespace
}  // namespace psr
