#include "machine/terminal/renderer.hpp"

// How a frame is written:
//
//   CSI ? 2026 h                      begin synchronized output
//   [CSI ? 25 l]                      only when cells are drawn while the cursor may show
//   per run of changed cells:
//     CSI row;col H or CSI n C        jump to the run's first cell
//     [CSI ... m]                     only when the attribute differs from the last cell's
//     UTF-8 glyphs
//   [CSI m]                           attributes back to the terminal's default
//   [CSI row;col H] [CSI ? 25 h/l]    the cursor as the frame has it
//   CSI ? 2026 l                      end synchronized output
//
// Between frames the terminal's attributes are its defaults, so that whatever the terminal
// machine writes there (a clear after a resize, the restore on the way out) is not painted
// in the game's colours. After a frame the cursor's position is known only when it is shown;
// every frame therefore starts with a jump. The only bytes below 0x20 are the ESC of these
// sequences: nothing can scroll, wrap, ring or move the cursor by itself.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

#include "machine/terminal/render_glyphs.hpp"
#include "machine/terminal/render_palette.hpp"

namespace psr {
namespace {

constexpr int kColumns = VideoMemory::kColumns;
constexpr int kRows = VideoMemory::kRows;
using Cells = decltype(VideoMemory::cells);

constexpr std::string_view kBeginSynchronized = "\x1b[?2026h";
constexpr std::string_view kEndSynchronized = "\x1b[?2026l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kDefaultAttributes = "\x1b[m";

// The size notice: bright white on red, on the last visible row.
constexpr std::uint8_t kNoticeAttribute = 0x4F;

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
int foreground_of(std::uint8_t attribute) {
  return attribute & 0x0F;
}
int background_of(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}
bool blinks(std::uint8_t attribute) {
  return (attribute & 0x80) != 0;
}

int decimal_digits(int value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// A cell that would show anything on a real display: a glyph that is not blank, or a
// background other than black.
bool holds_content(ScreenCell cell) {
  const bool blank_glyph = cell.character == 0 || cell.character == 32 || cell.character == 255;
  return !blank_glyph || background_of(cell.attribute) != 0;
}

bool content_cut_off(const VideoMemory& frame, int width, int height) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = row < height ? width : 0; column < kColumns; ++column) {
      if (holds_content(frame.at(row, column))) return true;
    }
  }
  return false;
}

// The longest form of the notice that fits in `width` columns.
std::string notice_text(TerminalSize size, int width) {
  const std::string shown = "Terminal is " + std::to_string(std::max(size.columns, 0)) + "x" +
                            std::to_string(std::max(size.rows, 0)) + ": ";
  const std::string forms[] = {
      shown + "this game needs 80x25. Please enlarge the window.",
      shown + "this game needs 80x25.",
      shown + "needs 80x25.",
      "Needs 80x25.",
      "80x25",
  };
  for (const std::string& form : forms) {
    if (static_cast<int>(form.size()) <= width) return form;
  }
  return forms[std::size(forms) - 1].substr(0, static_cast<std::size_t>(width));
}

// The notice as a bar across the last visible row.
void put_notice(Cells& picture, TerminalSize size, int width, int height) {
  const std::string text = notice_text(size, width);
  ScreenCell* row = &picture[static_cast<std::size_t>((height - 1) * kColumns)];
  for (int column = 0; column < width; ++column) {
    const auto index = static_cast<std::size_t>(column);
    const char character = index < text.size() ? text[index] : ' ';
    row[column] = {static_cast<std::uint8_t>(character), kNoticeAttribute};
  }
}

// Writes one frame's cursor moves and cells, keeping track of where the terminal's cursor
// is and which attributes it writes with, so that it sends neither twice.
class FrameWriter {
 public:
  enum class Attributes { Unknown, Default, Known };

  FrameWriter(std::string& out, ColorMode mode, int width, Attributes attributes)
      : out_(out), glyphs_(glyph_table()), mode_(mode), width_(width), attributes_(attributes) {}

  // Moves the cursor to (row, column), 0-based. With `row_cells`, a short gap on the same row
  // may be crossed by writing its cells again when that costs fewer bytes than a jump; those
  // cells must already show what `row_cells` holds.
  void move_to(int row, int column, const ScreenCell* row_cells = nullptr) {
    if (position_known_ && row_ == row && column_ == column) return;
    if (position_known_ && row_ == row && column_ < column) {
      const int gap = column - column_;
      const int forward_cost = gap == 1 ? 3 : 3 + decimal_digits(gap);
      const int position_jump_cost = position_cost(row, column);
      const int jump_cost = std::min(forward_cost, position_jump_cost);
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

  // Writes cells[0..count) from the cursor on, along its row.
  void put(const ScreenCell* cells, int count) {
    // Glyphs are gathered between attribute changes and appended together.
    char glyph_bytes[kColumns * 3];
    std::size_t gathered = 0;
    for (int i = 0; i < count; ++i) {
      const ScreenCell cell = cells[i];
      if (attributes_ != Attributes::Known || cell.attribute != attribute_) {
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

  void restore_default_attributes() {
    if (attributes_ != Attributes::Default) out_ += kDefaultAttributes;
    attributes_ = Attributes::Default;
  }

 private:
  static int position_cost(int row, int column) {
    if (row == 0 && column == 0) return 3;
    return 3 + decimal_digits(row + 1) + (column == 0 ? 0 : 1 + decimal_digits(column + 1));
  }

  // Bytes to write the cells from the cursor up to `column` again; crossing is only
  // considered when they need no attribute change.
  int crossing_cost(const ScreenCell* row_cells, int column) const {
    if (attributes_ != Attributes::Known) return kNever;
    int cost = 0;
    for (int at = column_; at < column; ++at) {
      if (row_cells[at].attribute != attribute_) return kNever;
      cost += static_cast<int>(glyphs_[row_cells[at].character].size());
    }
    return cost;
  }

  void select(std::uint8_t attribute) {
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
    if (all ? blinks(attribute) : blinks(attribute) != blinks(attribute_)) {
      separate();
      out_ += blinks(attribute) ? "5" : "25";
    }
    out_ += 'm';
    attributes_ = Attributes::Known;
    attribute_ = attribute;
  }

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

}  // namespace

std::string Renderer::render(const VideoMemory& frame, TerminalSize size) {
  const int width = std::clamp(size.columns, 0, kColumns);
  const int height = std::clamp(size.rows, 0, kRows);
  const bool repaint = !shown_valid_ || size != shown_size_;

  std::optional<Cells> with_notice;
  if ((width < kColumns || height < kRows) && width > 0 && height > 0 &&
      content_cut_off(frame, width, height)) {
    put_notice(with_notice.emplace(frame.cells), size, width, height);
  }
  const Cells& picture = with_notice ? *with_notice : frame.cells;
  // A cursor outside the visible part cannot be shown where it is, so it is not shown.
  const bool cursor_wanted = frame.cursor_visible && frame.cursor_row >= 0 &&
                             frame.cursor_row < height && frame.cursor_column >= 0 &&
                             frame.cursor_column < width;

  auto row_of = [](const Cells& cells, int row) {
    return &cells[static_cast<std::size_t>(row * kColumns)];
  };
  auto row_changed = [&](int row) {
    return repaint || std::memcmp(row_of(picture, row), row_of(shown_, row),
                                  static_cast<std::size_t>(width) * sizeof(ScreenCell)) != 0;
  };

  if (!repaint) {
    const bool cursor_same = cursor_wanted ? cursor_shown_ == CursorShown::Visible &&
                                                 cursor_shown_row_ == frame.cursor_row &&
                                                 cursor_shown_column_ == frame.cursor_column
                                           : cursor_shown_ == CursorShown::Hidden;
    bool cells_same = true;
    for (int row = 0; row < height && cells_same; ++row) cells_same = !row_changed(row);
    if (cursor_same && cells_same) return {};
  }

  std::string out;
  out.reserve(repaint ? 4096 : 256);
  out += kBeginSynchronized;
  FrameWriter writer(out, mode_, width,
                     repaint ? FrameWriter::Attributes::Unknown : FrameWriter::Attributes::Default);
  for (int row = 0; row < height; ++row) {
    if (!row_changed(row)) continue;
    const ScreenCell* wanted = row_of(picture, row);
    const ScreenCell* shown = row_of(shown_, row);
    auto changed = [&](int column) { return repaint || wanted[column] != shown[column]; };
    for (int column = 0; column < width;) {
      if (!changed(column)) {
        ++column;
        continue;
      }
      if (cursor_shown_ != CursorShown::Hidden) {
        out += kHideCursor;  // while the cells are drawn
        cursor_shown_ = CursorShown::Hidden;
      }
      writer.move_to(row, column, wanted);
      const int run_start = column;
      while (column < width && changed(column)) ++column;
      writer.put(wanted + run_start, column - run_start);
    }
  }
  writer.restore_default_attributes();

  if (cursor_wanted) {
    writer.move_to(frame.cursor_row, frame.cursor_column);
    if (cursor_shown_ != CursorShown::Visible) out += kShowCursor;
    cursor_shown_ = CursorShown::Visible;
    cursor_shown_row_ = frame.cursor_row;
    cursor_shown_column_ = frame.cursor_column;
  } else if (cursor_shown_ != CursorShown::Hidden) {
    out += kHideCursor;
    cursor_shown_ = CursorShown::Hidden;
  }
  out += kEndSynchronized;

  shown_ = picture;
  shown_size_ = size;
  shown_valid_ = true;
  return out;
}

void Renderer::invalidate() {
  shown_valid_ = false;
  cursor_shown_ = CursorShown::Unknown;
}

}  // namespace psr
