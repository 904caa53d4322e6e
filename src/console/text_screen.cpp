/*
 * Writes texts into the cells of the video memory and moves the cursor along. Row and column are
 * held here 1-based, and present_cursor copies them, less one, to the video memory together with
 * the visibility. The pending wrap links print_text, end_line and scroll: a text that ends exactly
 * in the last cell of the bottom row puts its scroll off until more output comes, while locate and
 * clear_screen drop it.
 */
#include "console/text_screen.hpp"

#include <algorithm>

#include "core/program_exit.hpp"

namespace psr {
namespace {

constexpr std::uint8_t kStartAttribute = 7;
constexpr std::uint8_t kSpace = 32;

}  // namespace

// Output goes on from where the machine's cursor stands, not from the top left. Both references
// are kept, so video and keyboard must outlive the screen.
TextScreen::TextScreen(VideoMemory& video, Keyboard& keyboard)
    : video_(video), keyboard_(keyboard) {
  row_ = video_.cursor_row + 1;
  column_ = video_.cursor_column + 1;
  video_.cursor_visible = false;
}

// Never resizes the grid. 80 with the default rows works out as 80 x 25 and passes; 40 x 25 is an
// accepted mode but not displayable, so it raises error 5 too. Success only puts the attribute
// back to 7; cells and cursor stay.
void TextScreen::set_width(std::int16_t columns, std::int16_t rows) {
  // Only the low 8 bits count, so 255 keeps as -1 does.
  const int wanted_columns = (columns & 0xFF) == 0xFF ? columns_ : (columns & 0xFF);
  const int wanted_rows = (rows & 0xFF) == 0xFF ? rows_ : (rows & 0xFF);
  const bool accepted = (wanted_columns == 40 || wanted_columns == 80) &&
                        (wanted_rows == 25 || wanted_rows == 43 || wanted_rows == 50);
  // A terminal shows the 80 x 25 display only.
  const bool displayable =
      wanted_columns == VideoMemory::kColumns && wanted_rows == VideoMemory::kRows;
  if (!accepted || !displayable) raise_error(kErrorOutOfRange, FailingCall::SetWidth);
  attribute_ = kStartAttribute;
}

void TextScreen::set_colors(std::optional<std::int16_t> foreground,
                            std::optional<std::int16_t> background,
                            std::optional<std::int16_t> border) {
  if (foreground) {
    // As unsigned, a negative value becomes a large one (-1 is 65535), so one comparison refuses
    // both ends of the range. A foreground of 20 is colour 4 with blink.
    const auto f = static_cast<std::uint16_t>(*foreground);
    if (f > 31) raise_error(kErrorOutOfRange, FailingCall::SetColors);
    attribute_ = with_foreground(attribute_, f & 0x0F, f >= 16);
  }
  if (background) {
    // The foreground is already stored by now, so a refused background leaves it changed.
    const auto b = static_cast<std::uint16_t>(*background);
    if (b > 15) raise_error(kErrorOutOfRange, FailingCall::SetColors);
    attribute_ = with_background(attribute_, b);
  }
  // A terminal has no border to colour: the value is only checked.
  if (border && static_cast<std::uint16_t>(*border) > 15) {
    raise_error(kErrorOutOfRange, FailingCall::SetColors);
  }
}

void TextScreen::clear_screen() {
  std::fill(video_.cells.begin(), video_.cells.end(), ScreenCell{kSpace, attribute_});
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
  present_cursor();
}

// Both coordinates are checked before either is stored, so a refused call moves nothing.
void TextScreen::locate(std::int16_t row, std::int16_t column) {
  const bool keep_row = row == kKeepCoordinate;
  const bool keep_column = column == kKeepCoordinate;
  if (!keep_row && (row < 1 || row > rows_)) raise_error(kErrorOutOfRange, FailingCall::Locate);
  if (!keep_column && (column < 1 || column > columns_)) {
    raise_error(kErrorOutOfRange, FailingCall::Locate);
  }
  if (!keep_row) row_ = row;
  if (!keep_column) column_ = column;
  wrap_pending_ = false;
  present_cursor();
}

void TextScreen::show_cursor(std::int16_t visible) {
  cursor_visible_ = visible != 0;
  present_cursor();
}

void TextScreen::print_text(const Text& text) {
  // A pending Ctrl+Break leaves from here by exception, before any cell changes.
  keyboard_.check_break();
  const auto length = static_cast<int>(text.size());
  // A text that would cross the right edge but fits in one row moves down whole: 5 bytes at column
  // 78 would end at 82, so they start on the next row. One longer than 80 bytes starts at the
  // cursor and is split at the edge.
  if (!wrap_pending_ && column_ + length - 1 > columns_ && length <= columns_) end_line();
  // An empty text writes nothing, also while a wrap is pending.
  if (text.empty()) return;
  if (wrap_pending_) {
    scroll();
    column_ = 1;
    wrap_pending_ = false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    video_.at(row_ - 1, column_ - 1) = {static_cast<std::uint8_t>(text[i]), attribute_};
    if (++column_ <= columns_) continue;
    column_ = 1;
    if (row_ < rows_) {
      ++row_;
    } else if (i + 1 == text.size()) {
      wrap_pending_ = true;  // the scroll waits for whatever comes next
    } else {
      // More bytes follow, so the scroll cannot wait; they go on in the emptied bottom row, with
      // row_ unchanged.
      scroll();
    }
  }
  present_cursor();
}

// With a wrap pending this scrolls twice, once for the wrap put off and once for the line end
// itself, because a wrap is pending only on the bottom row.
void TextScreen::end_line() {
  if (wrap_pending_) {
    scroll();
    wrap_pending_ = false;
  }
  column_ = 1;
  if (row_ < rows_) {
    ++row_;
  } else {
    scroll();
  }
  present_cursor();
}

void TextScreen::reset_to_start_state() {
  attribute_ = kStartAttribute;
  wrap_pending_ = false;
}

void TextScreen::scroll() {
  const auto row_cells = static_cast<std::ptrdiff_t>(columns_);
  // The rows move towards the start of the array, so std::copy may work on the overlapping range.
  // The cursor row is left to the caller.
  std::copy(video_.cells.begin() + row_cells, video_.cells.end(), video_.cells.begin());
  std::fill(video_.cells.end() - row_cells, video_.cells.end(), ScreenCell{kSpace, attribute_});
}

void TextScreen::present_cursor() {
  video_.cursor_visible = cursor_visible_;
  // While a wrap is pending this is column 1 of the bottom row.
  video_.cursor_row = row_ - 1;
  video_.cursor_column = column_ - 1;
}

}  // namespace psr
