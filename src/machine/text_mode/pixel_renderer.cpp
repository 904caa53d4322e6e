#include "machine/text_mode/pixel_renderer.hpp"

#include <algorithm>

#include "machine/pc/palette.hpp"

namespace psr {
namespace {

constexpr std::uint8_t kFirstLineDrawing = 0xC0;
constexpr std::uint8_t kLastLineDrawing = 0xDF;

void draw_cell(const ScreenCell& cell, const TextModeFont::Glyph& glyph, bool text_hidden,
               bool cursor_here, std::uint32_t* origin) {
  const std::uint32_t background = pc_color_rgb(background_of(cell.attribute));
  const std::uint32_t foreground =
      text_hidden ? background : pc_color_rgb(foreground_of(cell.attribute));
  const bool ninth_repeats =
      cell.character >= kFirstLineDrawing && cell.character <= kLastLineDrawing;
  for (int y = 0; y < PixelFrame::kCellHeight; ++y) {
    std::uint32_t* pixel = origin + y * PixelFrame::kWidth;
    if (cursor_here && y >= kCursorFirstScanLine && y <= kCursorLastScanLine) {
      // The cursor takes the foreground colour even where the character's blink hides it.
      std::fill_n(pixel, PixelFrame::kCellWidth, pc_color_rgb(foreground_of(cell.attribute)));
      continue;
    }
    const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
    for (int x = 0; x < 8; ++x) pixel[x] = (bits & (0x80 >> x)) != 0 ? foreground : background;
    pixel[8] = ninth_repeats && (bits & 0x01) != 0 ? foreground : background;
  }
}

}  // namespace

std::uint32_t pc_color_rgb(int color) {
  const RgbShade shade = kPcShades[static_cast<std::size_t>(color & 15)];
  return std::uint32_t{shade.red} << 16 | std::uint32_t{shade.green} << 8 | shade.blue;
}

void render_pixels(const VideoMemory& video, const TextModeFont& font, text_mode::BlinkPhase phase,
                   PixelFrame& frame) {
  for (int row = 0; row < VideoMemory::kRows; ++row) {
    for (int column = 0; column < VideoMemory::kColumns; ++column) {
      const ScreenCell& cell = video.at(row, column);
      const bool text_hidden = blinks(cell.attribute) && !phase.text_shown;
      const bool cursor_here = video.cursor_visible && phase.cursor_shown &&
                               video.cursor_row == row && video.cursor_column == column;
      std::uint32_t* origin =
          frame.pixels.data() +
          static_cast<std::size_t>(row * PixelFrame::kCellHeight * PixelFrame::kWidth +
                                   column * PixelFrame::kCellWidth);
      draw_cell(cell, font.glyphs[cell.character], text_hidden, cursor_here, origin);
    }
  }
}

bool any_cell_blinks(const VideoMemory& video) {
  return std::any_of(video.cells.begin(), video.cells.end(),
                     [](const ScreenCell& cell) { return blinks(cell.attribute); });
}

}  // namespace psr
