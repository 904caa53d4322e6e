#pragma once
// FrameWriter: the bytes of one frame's cursor moves, cells and erases, and what each costs.
//
// The renderer chooses between writing a run of cells and erasing it, and between jumping
// over a gap and writing across it, by counting the bytes each way sends; this is where
// those counts live beside the bytes they count, so the two cannot drift apart. It keeps
// track of where the terminal's cursor is and which attributes it writes with, so that it
// sends neither twice.
#include <cstdint>
#include <optional>
#include <string>

#include "machine/terminal/color_mode.hpp"
#include "machine/terminal/render_glyphs.hpp"
#include "machine/video_memory.hpp"

namespace psr {

// Bytes of CSI n C or CSI n X: the count is left out when it is 1.
int counted_sequence_cost(int count);

class FrameWriter {
 public:
  enum class Attributes { Unknown, Default, Known };

  FrameWriter(std::string& out, const GlyphTable& glyphs, ColorMode mode, int width,
              Attributes attributes)
      : out_(out), glyphs_(glyphs), mode_(mode), width_(width), attributes_(attributes) {}

  // Moves the cursor to (row, column), 0-based. With `row_cells`, a short gap on the same row
  // may be crossed by writing its cells again when that costs fewer bytes than a jump; those
  // cells must already show what `row_cells` holds.
  void move_to(int row, int column, const ScreenCell* row_cells = nullptr);
  // Bytes of the jump move_to() would make to (row, column), leaving crossing aside.
  int move_cost(int row, int column) const;
  // Where the cursor is on `row`, if it is known to be there.
  std::optional<int> column_on(int row) const;

  // Writes cells[0..count) from the cursor on, along its row.
  void put(const ScreenCell* cells, int count);

  // Erases from the cursor in `attribute` (a PC attribute, or the terminal's defaults when
  // nothing): `count` cells (CSI X, Count), to the end of the row (CSI K) or to the end of the
  // terminal (CSI J). The cursor stays where it is.
  enum class Erase { Count, ToRowEnd, ToEnd };
  void erase(Erase extent, std::optional<std::uint8_t> attribute, int count = 1);

  void restore_default_attributes();

 private:
  static int position_cost(int row, int column);
  // Bytes to write the cells from the cursor up to `column` again; crossing is only
  // considered when they need no attribute change.
  int crossing_cost(const ScreenCell* row_cells, int column) const;
  void select(std::uint8_t attribute);

  static constexpr int kNever = 1 << 30;

  std::string& out_;
  const GlyphTable& glyphs_;
  ColorMode mode_;
  int width_;
  Attributes attributes_;
  std::uint8_t attribute_ = 0;
  bool position_known_ = false;
  int row_ = 0;
  int column_ = 0;
};

}  // namespace psr
