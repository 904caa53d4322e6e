#pragma once
// The colour text mode's picture of the video memory: 80 x 25 cells of 9 x 16 dots, 720 x
// 400 pixels, as the adapter draws it.
//
// - Each cell's glyph comes from the 8 x 16 font; the ninth column repeats the eighth for
//   the line-drawing bytes 0xC0-0xDF, so that their lines join, and is background for the
//   others.
// - Colours from the attribute: foreground bits 0-3, background bits 4-6, in the adapter's
//   16 shades. Bit 7 blinks: while the blink phase hides text, the cell is its background.
// - The cursor, when on and in its shown phase, is the adapter's default underline: scan
//   lines 13 and 14 of the cell across all 9 columns, in the cell's foreground colour.
//
// A cell's dots depend on nothing but its character, its attribute, whether the blink hides
// its text and whether the cursor is drawn on it, so the picture of a new screen is the
// last one with only the cells drawn again in which one of these changed: the cursor's
// blink is one cell, the text's blink the blinking cells.
//
// Pure: cells, font and blink phase in, pixels out (0x00RRGGBB, row after row). Any thread.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/text_mode/picture_fit.hpp"
#include "machine/text_mode/text_mode_font.hpp"
#include "machine/text_mode/text_mode_timing.hpp"
#include "machine/video_memory.hpp"

namespace psr {

struct PixelFrame {
  static constexpr int kCellWidth = 9;
  static constexpr int kCellHeight = 16;
  static constexpr int kWidth = VideoMemory::kColumns * kCellWidth;  // 720
  static constexpr int kHeight = VideoMemory::kRows * kCellHeight;   // 400

  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight);

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
  friend bool operator==(const PixelFrame&, const PixelFrame&) = default;
};

inline constexpr int kCursorFirstScanLine = 13;
inline constexpr int kCursorLastScanLine = 14;

// The adapter's shade of PC colour `color` (0-15) as 0x00RRGGBB.
std::uint32_t pc_color_rgb(int color);

// Some of the screen's cells, kept row by row so that a row with none of them is passed
// over at once. Positions 0-based.
class CellSet {
 public:
  static CellSet all() {
    CellSet cells;
    for (Row& row : cells.rows_) row.set();
    return cells;
  }
  bool has(int row, int column) const { return row_at(row)[static_cast<std::size_t>(column)]; }
  void put(int row, int column, bool in = true) {
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = in;
  }
  bool row_none(int row) const { return row_at(row).none(); }
  bool any() const {
    for (const Row& row : rows_) {
      if (row.any()) return true;
    }
    return false;
  }
  bool none() const { return !any(); }
  friend bool operator==(const CellSet&, const CellSet&) = default;

 private:
  using Row = std::bitset<VideoMemory::kColumns>;
  const Row& row_at(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  std::array<Row, VideoMemory::kRows> rows_{};
};

// Draws the whole picture into `frame`.
void render_pixels(const VideoMemory& video, const TextModeFont& font, text_mode::BlinkPhase phase,
                   PixelFrame& frame);
// Draws only `cells` into `frame`, the others left as they are.
void render_cells(const VideoMemory& video, const TextModeFont& font, text_mode::BlinkPhase phase,
                  const CellSet& cells, PixelFrame& frame);

// The cells whose dots differ between `before` in `before_phase` and `after` in
// `after_phase`.
CellSet changed_cells(const VideoMemory& before, text_mode::BlinkPhase before_phase,
                      const VideoMemory& after, text_mode::BlinkPhase after_phase);

// What a display shows of the video memory, drawn again only where it looks different.
class ShownPicture {
 public:
  // Draws into `frame` the cells of `video` in `phase` that look different from what was
  // drawn last (every cell the first time), and answers which.
  CellSet draw(const VideoMemory& video, text_mode::BlinkPhase phase, const TextModeFont& font,
               PixelFrame& frame);

 private:
  std::optional<VideoMemory> video_;
  text_mode::BlinkPhase phase_{};
};

// The picture's areas (in its pixels) that hold `cells`: on each row, from the first of
// them to the last; rows next to each other with the same span are one area. Top to
// bottom; none for no cells.
std::vector<PictureRect> cell_areas(const CellSet& cells);

// Whether any cell has its blink bit set: then the picture changes with the blink phase.
bool any_cell_blinks(const VideoMemory& video);

}  // namespace psr
