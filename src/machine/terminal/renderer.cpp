#include "machine/terminal/renderer.hpp"

// How a frame is written:
//
//   CSI ? 2026 h                      begin synchronized output
//   [CSI ? 25 l]                      only when cells are drawn while the cursor may show
//   a full frame first erases, row by row (never the display from its first cell, which
//   multiplexers copy into their scrollback):
//     CSI r;1H [CSI ... m] CSI K ...  each row, in the colours of the picture's most
//                                     common blank where erasing keeps the background
//     [CSI m] CSI r;81H CSI K ...     what lies beside and below the picture, in the
//                                     terminal's default colours
//   per run of changed cells:
//     CSI row;col H or CSI n C        jump to the run's first cell
//     [CSI ... m]                     only when the attribute differs from the last cell's
//     glyphs, or for blanks where erasing keeps the background and costs fewer bytes:
//     CSI K (to the end of the row), CSI n X (n cells), CSI J (to the end of the picture)
//   [CSI m]                           attributes back to the terminal's default
//   [CSI row;col H] [CSI ? 25 h/l]    the cursor as the frame has it
//   CSI ? 2026 l                      end synchronized output
//
// Between frames the terminal's attributes are its defaults, so that whatever the terminal
// machine writes there (the give-back on the way out) is not painted in the game's colours.
// After a frame the cursor's position is known only when it is shown; every frame therefore
// starts with a jump. The only bytes below 0x20 are the ESC of these sequences: nothing can
// scroll, wrap, ring or move the cursor by itself.
//
// An erased cell must look exactly like the blank it stands for. Only blanks that do not
// blink are erased (some terminals drop blink on erase), always with their own foreground
// and background selected, and EL and ED only where the terminal's edge is the picture's, so
// that no erase reaches a cell outside the picture.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "machine/pc/cp437.hpp"
#include "machine/terminal/frame_writer.hpp"
#include "machine/terminal/render_palette.hpp"
#include "machine/terminal/terminal_modes.hpp"

namespace psr {
namespace {

constexpr int kColumns = VideoMemory::kColumns;
constexpr int kRows = VideoMemory::kRows;
using Cells = decltype(VideoMemory::cells);

constexpr std::string_view kBeginSynchronized = kSynchronizedOutput.open;
constexpr std::string_view kEndSynchronized = kSynchronizedOutput.close;
constexpr std::string_view kShowCursor = game_mode(GameMode::CursorVisible).set;
constexpr std::string_view kHideCursor = game_mode(GameMode::CursorVisible).reset;

// The size notice: bright white on red, on the last visible row.
constexpr std::uint8_t kNoticeAttribute = 0x4F;

// A blank an erase can stand for.
bool erasable(ScreenCell cell) {
  return cp437_shows_blank(cell.character) && !blinks(cell.attribute);
}

// The background most cells of a row (or of a column) of the picture have; the lowest on a tie.
template <typename CellAt>
int edge_background(int length, CellAt cell_at) {
  std::array<int, 8> counts{};
  for (int i = 0; i < length; ++i)
    ++counts[static_cast<std::size_t>(background_of(cell_at(i).attribute))];
  return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// Whether a player would miss anything in the cells the terminal cannot show: a glyph that
// is not blank, or a background other than the one along the picture's visible edge beside
// it (most of the last shown row, for the rows below it; most of the last shown column, for
// the cells right of it). A background that only carries on past the edge hides nothing, and
// the foreground and blink of a blank show nothing.
bool content_cut_off(const VideoMemory& frame, int width, int height) {
  const int below =
      edge_background(width, [&](int column) { return frame.at(height - 1, column); });
  const int beside = edge_background(height, [&](int row) { return frame.at(row, width - 1); });
  for (int row = 0; row < kRows; ++row) {
    for (int column = row < height ? width : 0; column < kColumns; ++column) {
      const ScreenCell cell = frame.at(row, column);
      if (!cp437_shows_blank(cell.character)) return true;
      if (background_of(cell.attribute) != (row < height ? beside : below)) return true;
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

// The attribute of the most common erasable blank among the visible cells, if any.
std::optional<std::uint8_t> most_common_blank(const Cells& picture, int width, int height) {
  std::array<int, 256> counts{};
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const ScreenCell cell = picture[static_cast<std::size_t>(row * kColumns + column)];
      if (erasable(cell)) ++counts[cell.attribute];
    }
  }
  const auto most = std::max_element(counts.begin(), counts.end());
  if (*most == 0) return std::nullopt;
  return static_cast<std::uint8_t>(most - counts.begin());
}

// Paints the visible part of a picture over what the terminal shows, row by row, choosing for
// each run of blanks between writing and erasing by their bytes.
class PicturePainter {
 public:
  struct Area {
    int width;
    int height;
    bool erase_allowed;      // erasing keeps the background
    bool picture_is_screen;  // the terminal is no larger than the picture: EL and ED stay inside
  };

  PicturePainter(FrameWriter& writer, const Cells& wanted, const Cells& shown, bool all_changed,
                 Area area)
      : writer_(writer), wanted_(wanted), shown_(shown), all_changed_(all_changed), area_(area) {}

  // `before_drawing` runs once, before the first byte that changes a cell.
  template <typename BeforeDrawing>
  void paint(BeforeDrawing before_drawing) {
    const std::optional<std::pair<int, int>> bottom_erase = erase_to_the_end_from();
    for (int row = 0; row < area_.height; ++row) {
      const int end =
          bottom_erase && bottom_erase->first == row ? bottom_erase->second : area_.width;
      paint_row(row, end, before_drawing);
      if (bottom_erase && bottom_erase->first == row) {
        before_drawing();
        writer_.move_to(row, end);
        writer_.erase(FrameWriter::Erase::ToEnd, cell(wanted_, row, end).attribute);
        return;
      }
    }
  }

 private:
  static ScreenCell cell(const Cells& cells, int row, int column) {
    return cells[static_cast<std::size_t>(row * kColumns + column)];
  }
  bool changed(int row, int column) const {
    return all_changed_ || cell(wanted_, row, column) != cell(shown_, row, column);
  }

  // Where one ED can erase the rest of the picture: the first changed cell of the picture's
  // trailing run of like blanks, when that run has changes on two rows or more (one row is
  // done as well by EL).
  std::optional<std::pair<int, int>> erase_to_the_end_from() const {
    if (!area_.erase_allowed || !area_.picture_is_screen) return std::nullopt;
    const int last_row = area_.height - 1;
    const ScreenCell last = cell(wanted_, last_row, area_.width - 1);
    if (!erasable(last)) return std::nullopt;
    int start = area_.height * area_.width;  // linear index within the visible area
    while (start > 0) {
      const ScreenCell before = cell(wanted_, (start - 1) / area_.width, (start - 1) % area_.width);
      if (!erasable(before) || before.attribute != last.attribute) break;
      --start;
    }
    std::optional<std::pair<int, int>> first_change;
    int rows_changed = 0;
    int counted_row = -1;
    for (int index = start; index < area_.height * area_.width; ++index) {
      const int row = index / area_.width;
      const int column = index % area_.width;
      if (!changed(row, column)) continue;
      if (!first_change) first_change = {row, column};
      if (row != counted_row) {
        counted_row = row;
        ++rows_changed;
      }
    }
    // From the first cell it would be a clear, which multiplexers copy into their
    // scrollback: those rows are erased one by one instead.
    if (rows_changed < 2 || *first_change == std::pair{0, 0}) return std::nullopt;
    return first_change;
  }

  template <typename BeforeDrawing>
  void paint_row(int row, int end, BeforeDrawing& before_drawing) {
    const ScreenCell* wanted = &wanted_[static_cast<std::size_t>(row * kColumns)];
    for (int column = 0; column < end;) {
      if (!changed(row, column)) {
        ++column;
        continue;
      }
      before_drawing();
      if (area_.erase_allowed && erasable(wanted[column])) {
        column = paint_blanks(row, column, end, wanted);
        continue;
      }
      writer_.move_to(row, column, wanted);
      const int run_start = column;
      while (column < end && changed(row, column) &&
             !(area_.erase_allowed && erasable(wanted[column]))) {
        ++column;
      }
      writer_.put(wanted + run_start, column - run_start);
    }
  }

  // The blanks from `column` on (like ones: same attribute) erased or written, whichever
  // costs fewer bytes counting the jumps to them and on to the next change; answers where to
  // go on. An erase may start early, over like blanks before `column` that already show what
  // they should, where the jump there is shorter (to the start of the row, or where the
  // cursor already is).
  int paint_blanks(int row, int column, int end, const ScreenCell* wanted) {
    const std::uint8_t attribute = wanted[column].attribute;
    auto like = [&](int at) { return erasable(wanted[at]) && wanted[at].attribute == attribute; };
    int run_end = column;
    while (run_end < end && like(run_end)) ++run_end;
    int run_begin = column;
    while (run_begin > 0 && like(run_begin - 1)) --run_begin;
    int last_changed = run_end - 1;
    while (last_changed > column && !changed(row, last_changed)) --last_changed;
    int next_change = last_changed + 1;
    while (next_change < end && !changed(row, next_change)) ++next_change;
    const bool has_next = next_change < end;
    const bool to_row_end = run_end == area_.width && area_.picture_is_screen;

    int erase_from = column;
    for (const std::optional<int> candidate :
         {std::optional<int>(run_begin), writer_.column_on(row)}) {
      if (candidate && *candidate >= run_begin && *candidate < column &&
          writer_.move_cost(row, *candidate) < writer_.move_cost(row, erase_from)) {
        erase_from = *candidate;
      }
    }
    const int erase_count = last_changed - erase_from + 1;
    const int erase_cost = writer_.move_cost(row, erase_from) +
                           (to_row_end ? 3 : counted_sequence_cost(erase_count)) +
                           (has_next ? counted_sequence_cost(next_change - erase_from) : 0);
    const int count = last_changed - column + 1;
    const int write_cost = writer_.move_cost(row, column) + count +
                           (has_next && next_change > last_changed + 1
                                ? counted_sequence_cost(next_change - last_changed - 1)
                                : 0);
    if (erase_cost < write_cost) {
      writer_.move_to(row, erase_from);
      writer_.erase(to_row_end ? FrameWriter::Erase::ToRowEnd : FrameWriter::Erase::Count,
                    attribute, erase_count);
      return to_row_end ? run_end : last_changed + 1;
    }
    writer_.move_to(row, column, wanted);
    writer_.put(wanted + column, count);
    return last_changed + 1;
  }

  FrameWriter& writer_;
  const Cells& wanted_;
  const Cells& shown_;
  bool all_changed_;
  Area area_;
};

}  // namespace

std::string Renderer::render(const VideoMemory& frame, TerminalSize size) {
  return render_frame(frame, size, Notice::Allowed);
}

std::string Renderer::render_last(const VideoMemory& frame, TerminalSize size) {
  return render_frame(frame, size, Notice::Never);
}

std::string Renderer::render_frame(const VideoMemory& frame, TerminalSize size, Notice notice) {
  const int width = std::clamp(size.columns, 0, kColumns);
  const int height = std::clamp(size.rows, 0, kRows);
  const bool full = !shown_valid_ || size != shown_size_;

  std::optional<Cells> with_notice;
  if (notice == Notice::Allowed && (width < kColumns || height < kRows) && width > 0 &&
      height > 0 && content_cut_off(frame, width, height)) {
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
  if (!full) {
    const bool cursor_same = cursor_wanted ? cursor_shown_ == CursorShown::Visible &&
                                                 cursor_shown_row_ == frame.cursor_row &&
                                                 cursor_shown_column_ == frame.cursor_column
                                           : cursor_shown_ == CursorShown::Hidden;
    bool cells_same = true;
    for (int row = 0; row < height && cells_same; ++row) {
      cells_same = std::memcmp(row_of(picture, row), row_of(shown_, row),
                               static_cast<std::size_t>(width) * sizeof(ScreenCell)) == 0;
    }
    if (cursor_same && cells_same) return {};
  }

  std::string out;
  out.reserve(full ? 4096 : 256);
  out += kBeginSynchronized;
  auto before_drawing = [&] {
    if (cursor_shown_ == CursorShown::Hidden) return;
    out += kHideCursor;
    cursor_shown_ = CursorShown::Hidden;
  };
  FrameWriter writer(out, glyphs_, capabilities_.color_mode, width,
                     full ? FrameWriter::Attributes::Unknown : FrameWriter::Attributes::Default);
  const bool erase_allowed = capabilities_.erase_keeps_background;
  const bool picture_is_screen = size.columns <= kColumns && size.rows <= kRows;

  bool all_changed = false;
  if (full) {
    // Erase everything first: in the picture's commonest blank where that is a PC colour,
    // else (or when there is more terminal than picture) in the terminal's defaults. Row
    // by row: tmux and GNU screen take an erase of the display from its first cell for a
    // clear, and copy what it erases into their scrollback.
    const std::optional<std::uint8_t> fill =
        erase_allowed ? most_common_blank(picture, width, height) : std::nullopt;
    if (fill || !picture_is_screen) {
      before_drawing();
      for (int row = 0; row < size.rows; ++row) {
        writer.move_to(row, 0);
        writer.erase(FrameWriter::Erase::ToRowEnd, row < kRows ? fill : std::nullopt);
        if (fill && row < kRows && size.columns > kColumns) {
          writer.move_to(row, kColumns);
          writer.erase(FrameWriter::Erase::ToRowEnd, std::nullopt);
        }
      }
    }
    if (fill) {
      for (int row = 0; row < height; ++row) {
        std::fill_n(&shown_[static_cast<std::size_t>(row * kColumns)], width,
                    ScreenCell{' ', *fill});
      }
    } else {
      all_changed = true;
    }
  }
  if (width > 0 && height > 0) {
    PicturePainter painter(writer, picture, shown_, all_changed,
                           {width, height, erase_allowed, picture_is_screen});
    painter.paint(before_drawing);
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
