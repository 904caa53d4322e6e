/*
 * Appends cursor moves, glyphs and erases to the caller's string while tracking the cursor
 * position and attributes they leave behind. move_to() picks the cheapest way to a cell, which may
 * be put() rewriting the cells between. put() and erase() go through select() when the attribute
 * has to change. The cost functions must count exactly the bytes these methods append, or the
 * choices go wrong.
 */
#include "machine/terminal/frame_writer.hpp"

#include <algorithm>

#include "machine/terminal/render_palette.hpp"
#include "machine/terminal/terminal_modes.hpp"

namespace psr {
namespace {

constexpr int kColumns = VideoMemory::kColumns;

int decimal_digits(int value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

// ESC, [ and the final letter make 3 bytes: a count of 1 costs 3, and 12 costs 5 (ESC [ 12 C).
int counted_sequence_cost(int count) {
  return count == 1 ? 3 : 3 + decimal_digits(count);
}

void FrameWriter::move_to(int row, int column, const ScreenCell* row_cells) {
  if (position_known_ && row_ == row && column_ == column) return;
  if (position_known_ && row_ == row && column_ < column) {
    const int gap = column - column_;
    const int forward_cost = counted_sequence_cost(gap);
    const int position_jump_cost = position_cost(row, column);
    const int jump_cost = std::min(forward_cost, position_jump_cost);
    // With a gap of 2, ESC [ 2 C costs 4 bytes, so two one-byte glyphs in the current attribute
    // are rewritten for 2. A tie goes to the jump.
    if (row_cells != nullptr && crossing_cost(row_cells, column) < jump_cost) {
      put(row_cells + column_, gap);
      return;
    }
    if (forward_cost <= position_jump_cost) {
      out_ += "\x1b[";
      if (gap > 1) append_decimal(out_, gap);
      out_ += 'C';
      column_ = column;
      return;
    }
  }
  // The terminal counts from 1 and takes an absent number as 1: (0, 0) gives ESC [ H, (4, 0) gives
  // ESC [ 5 H and (4, 9) gives ESC [ 5 ; 10 H.
  out_ += "\x1b[";
  if (row != 0 || column != 0) append_decimal(out_, row + 1);
  if (column != 0) {
    out_ += ';';
    append_decimal(out_, column + 1);
  }
  out_ += 'H';
  position_known_ = true;
  row_ = row;
  column_ = column;
}

int FrameWriter::move_cost(int row, int column) const {
  if (position_known_ && row_ == row && column_ == column) return 0;
  const int jump = position_cost(row, column);
  if (!position_known_ || row_ != row || column_ > column) return jump;
  return std::min(jump, counted_sequence_cost(column - column_));
}

std::optional<int> FrameWriter::column_on(int row) const {
  if (!position_known_ || row_ != row) return std::nullopt;
  return column_;
}

// The buffer is sized for kColumns glyphs of four bytes, so count must not exceed kColumns.
void FrameWriter::put(const ScreenCell* cells, int count) {
  // Glyphs are gathered between attribute changes and appended together.
  char glyph_bytes[kColumns * 4];
  std::size_t gathered = 0;
  for (int i = 0; i < count; ++i) {
    const ScreenCell cell = cells[i];
    if (attributes_ != Attributes::Known || cell.attribute != attribute_) {
      // The gathered glyphs belong to the old attribute and must go out before select() changes
      // it.
      out_.append(glyph_bytes, gathered);
      gathered = 0;
      select(cell.attribute);
    }
    const std::string_view glyph = glyphs_[cell.character];
    glyph.copy(glyph_bytes + gathered, glyph.size());
    gathered += glyph.size();
  }
  out_.append(glyph_bytes, gathered);
  column_ += count;
  // In the last column the cursor stays put with autowrap off; do not rely on it.
  if (column_ >= width_) position_known_ = false;
}

// The attribute is settled first because the erased cells take it on. count must be at least 1, as
// the number is left out for anything below 2.
void FrameWriter::erase(Erase extent, std::optional<std::uint8_t> attribute, int count) {
  if (attribute) {
    if (attributes_ != Attributes::Known || *attribute != attribute_) select(*attribute);
  } else {
    restore_default_attributes();
  }
  out_ += "\x1b[";
  if (extent == Erase::Count && count > 1) append_decimal(out_, count);
  out_ += extent == Erase::Count ? 'X' : extent == Erase::ToRowEnd ? 'K' : 'J';
}

void FrameWriter::restore_default_attributes() {
  if (attributes_ != Attributes::Default) out_ += kDefaultAttributes;
  attributes_ = Attributes::Default;
}

int FrameWriter::position_cost(int row, int column) {
  if (row == 0 && column == 0) return 3;
  return 3 + decimal_digits(row + 1) + (column == 0 ? 0 : 1 + decimal_digits(column + 1));
}

// kNever exceeds any jump's cost, so move_to() then refuses to cross.
int FrameWriter::crossing_cost(const ScreenCell* row_cells, int column) const {
  if (attributes_ != Attributes::Known) return kNever;
  int cost = 0;
  for (int at = column_; at < column; ++at) {
    if (row_cells[at].attribute != attribute_) return kNever;
    cost += static_cast<int>(glyphs_[row_cells[at].character].size());
  }
  return cost;
}

// Sends only what differs from attribute_, or everything when that is not what the terminal holds.
// Callers check first that a change is needed: with no parameters this would send ESC [ m, which
// resets the attributes.
void FrameWriter::select(std::uint8_t attribute) {
  const bool all = attributes_ != Attributes::Known;
  out_ += "\x1b[";
  bool first = true;
  auto separate = [&] {
    if (!first) out_ += ';';
    first = false;
  };
  if (attributes_ == Attributes::Unknown) {
    separate();
    out_ += '0';  // the terminal's attributes are unknown: reset first
  }
  if (all || foreground_of(attribute) != foreground_of(attribute_)) {
    separate();
    append_foreground_parameters(out_, mode_, foreground_of(attribute));
  }
  if (all || background_of(attribute) != background_of(attribute_)) {
    separate();
    append_background_parameters(out_, mode_, background_of(attribute));
  }
  // After a reset or from the defaults blinking is already off, so only turning it on needs a
  // parameter.
  if (all ? blinks(attribute) : blinks(attribute) != blinks(attribute_)) {
    separate();
    out_ += blinks(attribute) ? "5" : "25";
  }
  out_ += 'm';
  attributes_ = Attributes::Known;
  attribute_ = attribute;
}

}  // namespace psr
