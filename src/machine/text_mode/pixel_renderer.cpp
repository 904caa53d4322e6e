/*
 * Turns the text screen into pixels, either whole or only where a cell's look has changed. Drawing
 * and comparing share one description of a cell's look, so a cell is redrawn for the same things
 * that decide its dots. ShownPicture remembers the last screen and blink phase, redraws the
 * difference and returns the changed cells, which cell_areas can turn into rectangles. Unchanged
 * cells are not written, so successive draws need the same frame with its pixels kept.
 */
#include "machine/text_mode/pixel_renderer.hpp"

#include <algorithm>

#include "machine/pc/palette.hpp"

namespace psr {
namespace {

// Characters in this range repeat their eighth dot in the ninth column, so that horizontal lines
// join across cells; the others get background there.
constexpr std::uint8_t kFirstLineDrawing = 0xC0;
constexpr std::uint8_t kLastLineDrawing = 0xDF;

// Everything a cell's dots depend on.
struct CellLook {
  ScreenCell cell;
  bool text_hidden = false;
  bool cursor_here = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The cursor needs no range check here: a position off the screen equals no cell's row and column.
CellLook look_of(const VideoMemory& video, text_mode::BlinkPhase phase, int row, int column) {
  const ScreenCell& cell = video.at(row, column);
  return {cell, blinks(cell.attribute) && !phase.text_shown,
          video.cursor_visible && phase.cursor_shown && video.cursor_row == row &&
              video.cursor_column == column};
}

// `origin` is the cell's top left pixel; each scan line lies one frame width further on. Hidden
// text is painted in the background colour, which also wipes the dots drawn before.
void draw_cell(const CellLook& look, const TextModeFont::Glyph& glyph, std::uint32_t* origin) {
  const std::uint8_t attribute = look.cell.attribute;
  const std::uint32_t background = pc_color_rgb(background_of(attribute));
  const std::uint32_t foreground =
      look.text_hidden ? background : pc_color_rgb(foreground_of(attribute));
  const bool ninth_repeats =
      look.cell.character >= kFirstLineDrawing && look.cell.character <= kLastLineDrawing;
  for (int y = 0; y < PixelFrame::kCellHeight; ++y) {
    std::uint32_t* pixel = origin + y * PixelFrame::kWidth;
    if (look.cursor_here && y >= kCursorFirstScanLine && y <= kCursorLastScanLine) {
      // The cursor takes the foreground colour even where the character's blink hides it.
      std::fill_n(pixel, PixelFrame::kCellWidth, pc_color_rgb(foreground_of(attribute)));
      continue;
    }
    const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
    // The highest bit is the leftmost dot: 0xC1 lights dots 0, 1 and 7, and dot 8 too for a
    // line-drawing character.
    for (int x = 0; x < 8; ++x) pixel[x] = (bits & (0x80 >> x)) != 0 ? foreground : background;
    pixel[8] = ninth_repeats && (bits & 0x01) != 0 ? foreground : background;
  }
}

}  // namespace

// Only the low four bits of `color` count, so the table index stays within 0 to 15; red ends up in
// bits 16 to 23, blue in the lowest eight.
std::uint32_t pc_color_rgb(int color) {
  const RgbShade shade = kPcShades[static_cast<std::size_t>(color & 15)];
  return std::uint32_t{shade.red} << 16 | std::uint32_t{shade.green} << 8 | shade.blue;
}

void render_pixels(const VideoMemory& video, const TextModeFont& font, text_mode::BlinkPhase phase,
                   PixelFrame& frame) {
  render_cells(video, font, phase, CellSet::all(), frame);
}

void render_cells(const VideoMemory& video, const TextModeFont& font, text_mode::BlinkPhase phase,
                  const CellSet& cells, PixelFrame& frame) {
  for (int row = 0; row < VideoMemory::kRows; ++row) {
    if (cells.row_none(row)) continue;
    for (int column = 0; column < VideoMemory::kColumns; ++column) {
      if (!cells.has(row, column)) continue;
      // Row 1, column 2 starts at 1 * 16 * 720 + 2 * 9 = 11538.
      std::uint32_t* origin =
          frame.pixels.data() +
          static_cast<std::size_t>(row * PixelFrame::kCellHeight * PixelFrame::kWidth +
                                   column * PixelFrame::kCellWidth);
      draw_cell(look_of(video, phase, row, column), font.glyphs[video.at(row, column).character],
                origin);
    }
  }
}

CellSet changed_cells(const VideoMemory& before, text_mode::BlinkPhase before_phase,
                      const VideoMemory& after, text_mode::BlinkPhase after_phase) {
  // Away from the cursor a cell's look changes with the cell itself, or with the text's
  // blink where the cell blinks; where the cursor was or is, the looks are compared whole.
  const bool text_blink_turned = before_phase.text_shown != after_phase.text_shown;
  CellSet changed;
  for (int row = 0; row < VideoMemory::kRows; ++row) {
    for (int column = 0; column < VideoMemory::kColumns; ++column) {
      const ScreenCell& was = before.at(row, column);
      // The old attribute is enough for the blink test: had it changed, the first test would
      // already have marked the cell.
      if (was != after.at(row, column) || (text_blink_turned && blinks(was.attribute))) {
        changed.put(row, column);
      }
    }
  }
  // A cursor that moved has to be erased from its old cell and drawn in its new one, so both are
  // visited.
  for (const VideoMemory* video : {&before, &after}) {
    const int row = video->cursor_row;
    const int column = video->cursor_column;
    if (row < 0 || row >= VideoMemory::kRows || column < 0 || column >= VideoMemory::kColumns) {
      continue;
    }
    changed.put(
        row, column,
        look_of(before, before_phase, row, column) != look_of(after, after_phase, row, column));
  }
  return changed;
}

CellSet ShownPicture::draw(const VideoMemory& video, text_mode::BlinkPhase phase,
                           const TextModeFont& font, PixelFrame& frame) {
  // Compared before the new state is stored below, or nothing would ever differ. The first draw
  // has no earlier picture and takes every cell.
  const CellSet changed = video_ ? changed_cells(*video_, phase_, video, phase) : CellSet::all();
  video_ = video;
  phase_ = phase;
  if (changed.any()) render_cells(video, font, phase, changed, frame);
  return changed;
}

// Each row gives one span from its first to its last cell in the set, gaps included: columns 3 and
// 7 give x 27 and width 45.
std::vector<PictureRect> cell_areas(const CellSet& cells) {
  std::vector<PictureRect> areas;
  for (int row = 0; row < VideoMemory::kRows; ++row) {
    if (cells.row_none(row)) continue;
    int first = VideoMemory::kColumns;
    int last = -1;
    for (int column = 0; column < VideoMemory::kColumns; ++column) {
      if (!cells.has(row, column)) continue;
      first = std::min(first, column);
      last = column;
    }
    if (last < 0) continue;
    const PictureRect area{first * PixelFrame::kCellWidth, row * PixelFrame::kCellHeight,
                           (last - first + 1) * PixelFrame::kCellWidth, PixelFrame::kCellHeight};
    PictureRect* const above = areas.empty() ? nullptr : &areas.back();
    // Only a row directly below with the same span extends the previous area, so an empty row
    // between two equal spans keeps them apart.
    if (above != nullptr && above->x == area.x && above->width == area.width &&
        above->y + above->height == area.y) {
      above->height += area.height;
    } else {
      areas.push_back(area);
    }
  }
  return areas;
}

// Judged by attribute alone: a blinking space counts, though its blink shows nothing.
bool any_cell_blinks(const VideoMemory& video) {
  return std::any_of(video.cells.begin(), video.cells.end(),
                     [](const ScreenCell& cell) { return blinks(cell.attribute); });
}

}  // namespace psr
