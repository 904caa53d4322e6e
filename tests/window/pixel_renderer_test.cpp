// The text mode's picture of the cells: glyph dots, the ninth column, every colour, the
// blink in both phases and the underline cursor.
#include <gtest/gtest.h>

#include <string>

#include "machine/text_mode/pixel_renderer.hpp"

namespace psr {
namespace {

using text_mode::BlinkPhase;

constexpr BlinkPhase kAllShown{true, true};

// Every glyph has its first and last columns set on every row, so that the ninth column
// shows whether it repeats the eighth.
TextModeFont edge_font() {
  TextModeFont font;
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
      const std::uint32_t pixel =
          frame.at(column * PixelFrame::kCellWidth + x, row * PixelFrame::kCellHeight + y);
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
    video.cursor_visible = c.cursor_on;
    PixelFrame frame;
    render_pixels(video, font, c.phase, frame);
    EXPECT_EQ(cell_picture(frame, 7, 40, 0xFFFFFF, 0x00AAAA), c.want) << c.what;
  }
}

TEST(PixelRenderer, EveryForegroundOnEveryBackgroundInItsOwnCell) {
  VideoMemory video;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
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
  EXPECT_EQ(frame.at(719, 399), pc_color_rgb(14));
  EXPECT_EQ(frame.at(711, 384), pc_color_rgb(14));
  EXPECT_EQ(frame.at(702, 384), pc_color_rgb(7));  // the cell before: light grey on black
  EXPECT_EQ(frame.at(712, 384), pc_color_rgb(0));
}

TEST(PixelRenderer, KnowsWhetherAnythingBlinks) {
  VideoMemory video;
  EXPECT_FALSE(any_cell_blinks(video));
  video.at(24, 79).attribute = 0x8F;
  EXPECT_TRUE(any_cell_blinks(video));
}

}  // namespace
}  // namespace psr
