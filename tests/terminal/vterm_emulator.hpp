#pragma once
// A real terminal emulator (libvterm) for the renderer's tests: rendered bytes go in with
// autowrap off, as the terminal machine sets it, and come back as cells, colours, cursor,
// damage and scrolling. Every byte stream fed is also checked to hold nothing but the few
// sequences a frame may use and printable UTF-8.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "machine/terminal/renderer.hpp"
#include "terminal/code_page_437.hpp"

namespace psr::test {

inline constexpr int kColumns = VideoMemory::kColumns;
inline constexpr int kRows = VideoMemory::kRows;

// The PC palette as a terminal must show it: ANSI index for 16-colour SGR (bright forms are
// 8-15), exact shade for 24-bit colour.
struct PaletteRow {
  int color;
  int ansi_index;
  std::uint32_t rgb;
};
inline constexpr PaletteRow kPalette[16] = {
    {0, 0, 0x000000},  {1, 4, 0x0000AA},   {2, 2, 0x00AA00},   {3, 6, 0x00AAAA},
    {4, 1, 0xAA0000},  {5, 5, 0xAA00AA},   {6, 3, 0xAA5500},   {7, 7, 0xAAAAAA},
    {8, 8, 0x555555},  {9, 12, 0x5555FF},  {10, 10, 0x55FF55}, {11, 14, 0x55FFFF},
    {12, 9, 0xFF5555}, {13, 13, 0xFF55FF}, {14, 11, 0xFFFF55}, {15, 15, 0xFFFFFF},
};

inline const char* mode_name(ColorMode mode) {
  return mode == ColorMode::TrueColor ? "TrueColor" : "Ansi16";
}

// ---- What a cell looks like on the terminal -----------------------------------------------

struct ShownCell {
  char32_t glyph = U' ';
  std::string foreground;
  std::string background;
  bool blink = false;
  bool bold = false;
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

inline std::string describe(const ShownCell& cell) {
  char text[96];
  std::snprintf(text, sizeof text, "U+%04X fg %s bg %s%s%s", static_cast<unsigned>(cell.glyph),
                cell.foreground.c_str(), cell.background.c_str(), cell.blink ? " blink" : "",
                cell.bold ? " bold" : "");
  return text;
}

inline std::string indexed(int index) {
  return "index " + std::to_string(index);
}
inline std::string rgb(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(value));
  return text;
}

inline char32_t blank_as_space(char32_t glyph) {
  return glyph == 0 ? U' ' : glyph;
}

inline ShownCell expected_cell(ScreenCell cell, ColorMode mode) {
  const PaletteRow& fg = kPalette[cell.attribute & 15];
  const PaletteRow& bg = kPalette[(cell.attribute >> 4) & 7];
  const bool true_color = mode == ColorMode::TrueColor;
  return {blank_as_space(kCodePage437[cell.character]),
          true_color ? rgb(fg.rgb) : indexed(fg.ansi_index),
          true_color ? rgb(bg.rgb) : indexed(bg.ansi_index), (cell.attribute & 0x80) != 0, false};
}

// ---- The byte stream a frame may hold -------------------------------------------------------

enum class Charset { Utf8, EightBit };

// "" when `bytes` consists only of synchronized-output brackets, cursor show/hide, cursor
// position and forward moves, SGR, the erases EL and ED (to the end) and ECH, and printable
// text: UTF-8 without C0, DEL or C1 code points, or for an 8-bit terminal single bytes
// outside C0, DEL and C1; otherwise a description of the first offending byte.
inline std::string stray_bytes(std::string_view bytes, Charset charset = Charset::Utf8) {
  auto at = [&](std::size_t i) { return "at byte " + std::to_string(i) + ": "; };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead == 0x1B) {
      const std::size_t start = i;
      if (++i >= bytes.size() || bytes[i] != '[') return at(start) + "ESC not starting a CSI";
      ++i;
      const bool private_mode = i < bytes.size() && bytes[i] == '?';
      if (private_mode) ++i;
      const std::size_t parameters = i;
      while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
      if (i >= bytes.size()) return at(start) + "unfinished CSI";
      const std::string_view parameter_text = bytes.substr(parameters, i - parameters);
      const char final_byte = bytes[i++];
      const std::string_view sequence = bytes.substr(start, i - start);
      if (private_mode) {
        const bool allowed = (parameter_text == "25" || parameter_text == "2026") &&
                             (final_byte == 'h' || final_byte == 'l');
        if (!allowed) return at(start) + "private mode sequence " + std::string(sequence.substr(1));
      } else if (final_byte == 'K' || final_byte == 'J') {
        if (!parameter_text.empty()) return at(start) + "erase " + std::string(sequence.substr(1));
      } else if (final_byte != 'H' && final_byte != 'C' && final_byte != 'm' && final_byte != 'X') {
        return at(start) + "sequence " + std::string(sequence.substr(1));
      }
      continue;
    }
    if (charset == Charset::EightBit) {
      if (lead < 0x20 || (lead >= 0x7F && lead < 0xA0)) {
        return at(i) + "control code " + std::to_string(lead);
      }
      ++i;
      continue;
    }
    int length = 0;
    char32_t code_point = 0;
    if (lead < 0x80) {
      length = 1;
      code_point = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      code_point = lead & 0x0Fu;
    } else {
      return at(i) + "not a UTF-8 lead byte";
    }
    if (i + static_cast<std::size_t>(length) > bytes.size()) return at(i) + "cut UTF-8";
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return at(i) + "bad UTF-8 continuation";
      code_point = (code_point << 6) | (next & 0x3Fu);
    }
    if (code_point < 0x20 || code_point == 0x7F || (code_point >= 0x80 && code_point < 0xA0)) {
      return at(i) + "control code " + std::to_string(code_point);
    }
    i += static_cast<std::size_t>(length);
  }
  return "";
}

// ---- The terminal emulator -------------------------------------------------------------------

class Emulator {
 public:
  Emulator(int rows, int columns, Charset charset = Charset::Utf8)
      : rows_(rows), columns_(columns), charset_(charset) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, charset == Charset::Utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.damage = &Emulator::on_damage;
      c.moverect = &Emulator::on_moverect;
      c.settermprop = &Emulator::on_settermprop;
      c.sb_pushline = &Emulator::on_pushline;
      return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
    vterm_screen_reset(screen_, 1);
    feed_unchecked("\x1b[?7l");  // autowrap off, as the terminal machine sets it
    damaged_.clear();
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Feeds one rendered frame; forgets the damage of earlier frames.
  void feed(const std::string& bytes) {
    EXPECT_EQ(stray_bytes(bytes, charset_), "");
    damaged_.clear();
    feed_unchecked(bytes);
  }

  // The terminal's size changed (its cells are kept where they fit, as libvterm keeps them).
  // Lines it pushes into its scrollback on the way are not counted as scrolls.
  void resize(int rows, int columns) {
    const int scrolls = scrolls_;
    vterm_set_size(vt_, rows, columns);
    scrolls_ = scrolls;
    rows_ = rows;
    columns_ = columns;
    damaged_.clear();
  }
  // Draws `bytes` as if the terminal itself had (a reflow, a line from its scrollback).
  void draw_locally(const std::string& bytes) {
    feed_unchecked(bytes);
    damaged_.clear();
  }

  // Fills every cell with '#' in magenta on green, to see which cells a frame writes.
  void fill_with_sentinel() {
    feed_unchecked("\x1b[35;42m");
    for (int row = 0; row < rows_; ++row) {
      feed_unchecked("\x1b[" + std::to_string(row + 1) + "H" +
                     std::string(static_cast<std::size_t>(columns_), '#'));
    }
    feed_unchecked("\x1b[m");
    damaged_.clear();
  }

  ShownCell cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return {blank_as_space(cell.chars[0]), colour(cell.fg), colour(cell.bg), cell.attrs.blink != 0,
            cell.attrs.bold != 0};
  }
  std::string text(int row, int from, int to) const {
    std::string text;
    for (int column = from; column < to; ++column) {
      const char32_t glyph = cell(row, column).glyph;
      text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
    }
    return text;
  }
  std::pair<int, int> cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row, pos.col};
  }
  bool cursor_visible() const { return cursor_visible_; }
  int scrolls() const { return scrolls_; }
  const std::set<std::pair<int, int>>& damaged() const { return damaged_; }

  // Mismatches between the terminal's rows [0, height) x columns [0, width) and `frame`.
  std::string mismatches(const VideoMemory& frame, ColorMode mode, int height = kRows,
                         int width = kColumns) const {
    std::string report;
    int count = 0;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const ShownCell want = expected_cell(frame.at(row, column), mode);
        const ShownCell have = cell(row, column);
        if (want != have && count++ < 4) {
          report += "row " + std::to_string(row) + " column " + std::to_string(column) +
                    ": shows " + describe(have) + ", want " + describe(want) + "\n";
        }
      }
    }
    if (count > 4) report += std::to_string(count - 4) + " more\n";
    return report;
  }

 private:
  static std::string colour(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour)) return "default foreground";
    if (VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "default background";
    if (VTERM_COLOR_IS_INDEXED(&colour)) return indexed(colour.indexed.idx);
    return rgb(
        static_cast<std::uint32_t>(colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue));
  }
  void feed_unchecked(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }
  static Emulator& self(void* user) { return *static_cast<Emulator*>(user); }
  static int on_damage(VTermRect rect, void* user) {
    for (int row = rect.start_row; row < rect.end_row; ++row) {
      for (int column = rect.start_col; column < rect.end_col; ++column) {
        self(user).damaged_.insert({row, column});
      }
    }
    return 1;
  }
  static int on_moverect(VTermRect, VTermRect, void* user) {
    ++self(user).scrolls_;
    return 1;
  }
  static int on_pushline(int, const VTermScreenCell*, void* user) {
    ++self(user).scrolls_;
    return 1;
  }
  static int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) self(user).cursor_visible_ = value->boolean != 0;
    return 1;
  }

  int rows_;
  int columns_;
  Charset charset_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  int scrolls_ = 0;
  std::set<std::pair<int, int>> damaged_;
};

// ---- Frames ----------------------------------------------------------------------------------

inline VideoMemory filled(std::uint8_t attribute, std::uint8_t character = ' ') {
  VideoMemory frame;
  frame.cells.fill({character, attribute});
  return frame;
}

inline void print_at(VideoMemory& frame, int row, int column, std::string_view text,
                     std::uint8_t attribute = 0x3F) {
  for (char byte : text) frame.at(row, column++) = {static_cast<std::uint8_t>(byte), attribute};
}

}  // namespace psr::test
