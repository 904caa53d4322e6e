// The renderer's bytes, fed to a real terminal emulator (libvterm) with autowrap off as the
// terminal machine sets it, and read back as cells, colours, cursor, damage and scrolling.
// Every rendered byte stream is also checked to hold nothing but the few sequences a frame
// may use and printable UTF-8.
#include "machine/terminal/renderer.hpp"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/terminal/cp437.hpp"

namespace psr {

// Names the colour mode in failure messages (found by argument-dependent lookup).
[[maybe_unused]] static void PrintTo(ColorMode mode, std::ostream* out) {
  *out << (mode == ColorMode::TrueColor ? "TrueColor" : "Ansi16");
}

namespace {

constexpr int kColumns = VideoMemory::kColumns;
constexpr int kRows = VideoMemory::kRows;

// The PC palette as a terminal must show it: ANSI index for 16-colour SGR (bright forms are
// 8-15), exact shade for 24-bit colour.
struct PaletteRow {
  int color;
  int ansi_index;
  std::uint32_t rgb;
};
constexpr PaletteRow kPalette[16] = {
    {0, 0, 0x000000},  {1, 4, 0x0000AA},   {2, 2, 0x00AA00},   {3, 6, 0x00AAAA},
    {4, 1, 0xAA0000},  {5, 5, 0xAA00AA},   {6, 3, 0xAA5500},   {7, 7, 0xAAAAAA},
    {8, 8, 0x555555},  {9, 12, 0x5555FF},  {10, 10, 0x55FF55}, {11, 14, 0x55FFFF},
    {12, 9, 0xFF5555}, {13, 13, 0xFF55FF}, {14, 11, 0xFFFF55}, {15, 15, 0xFFFFFF},
};

const char* mode_name(ColorMode mode) {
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

std::string describe(const ShownCell& cell) {
  char text[96];
  std::snprintf(text, sizeof text, "U+%04X fg %s bg %s%s%s", static_cast<unsigned>(cell.glyph),
                cell.foreground.c_str(), cell.background.c_str(), cell.blink ? " blink" : "",
                cell.bold ? " bold" : "");
  return text;
}

std::string indexed(int index) {
  return "index " + std::to_string(index);
}
std::string rgb(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(value));
  return text;
}

char32_t blank_as_space(char32_t glyph) {
  return glyph == 0 ? U' ' : glyph;
}

ShownCell expected_cell(ScreenCell cell, ColorMode mode) {
  const PaletteRow& fg = kPalette[cell.attribute & 15];
  const PaletteRow& bg = kPalette[(cell.attribute >> 4) & 7];
  const bool true_color = mode == ColorMode::TrueColor;
  return {blank_as_space(cp437_to_unicode(cell.character)),
          true_color ? rgb(fg.rgb) : indexed(fg.ansi_index),
          true_color ? rgb(bg.rgb) : indexed(bg.ansi_index), (cell.attribute & 0x80) != 0, false};
}

// ---- The byte stream a frame may hold -------------------------------------------------------

// "" when `bytes` consists only of synchronized-output brackets, cursor show/hide, cursor
// position and forward moves, SGR, and printable UTF-8 (no C0, DEL or C1 code point);
// otherwise a description of the first offending byte.
std::string stray_bytes(std::string_view bytes) {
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
      } else if (final_byte != 'H' && final_byte != 'C' && final_byte != 'm') {
        return at(start) + "sequence " + std::string(sequence.substr(1));
      }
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
  Emulator(int rows, int columns) : rows_(rows), columns_(columns) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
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
    EXPECT_EQ(stray_bytes(bytes), "");
    damaged_.clear();
    feed_unchecked(bytes);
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
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  int scrolls_ = 0;
  std::set<std::pair<int, int>> damaged_;
};

// ---- Frames ----------------------------------------------------------------------------------

VideoMemory filled(std::uint8_t attribute, std::uint8_t character = ' ') {
  VideoMemory frame;
  frame.cells.fill({character, attribute});
  return frame;
}

void print_at(VideoMemory& frame, int row, int column, std::string_view text,
              std::uint8_t attribute = 0x3F) {
  for (char byte : text) frame.at(row, column++) = {static_cast<std::uint8_t>(byte), attribute};
}

// A frame with every cell different: glyph and attribute from a seeded generator.
VideoMemory random_frame(std::mt19937& random) {
  VideoMemory frame;
  for (ScreenCell& cell : frame.cells) {
    cell = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
  }
  return frame;
}

class RendererModeTest : public testing::TestWithParam<ColorMode> {};
INSTANTIATE_TEST_SUITE_P(BothModes, RendererModeTest,
                         testing::Values(ColorMode::Ansi16, ColorMode::TrueColor),
                         [](const testing::TestParamInfo<ColorMode>& param) {
                           return std::string(mode_name(param.param));
                         });

// ---- Glyphs, colours, blink -----------------------------------------------------------------

TEST(RendererGlyphs, EveryByteShowsItsCodePage437Glyph) {
  VideoMemory frame;
  for (int byte = 0; byte < 256; ++byte) {
    frame.cells[static_cast<std::size_t>(byte)] = {static_cast<std::uint8_t>(byte), 0x07};
  }
  Renderer renderer(ColorMode::Ansi16);
  Emulator terminal(kRows, kColumns);
  terminal.feed(renderer.render(frame, {}));

  struct Case {
    int byte;
    char32_t glyph;
  };
  const Case named[] = {{0, U' '},        {1, U'\u263A'},   {13, U'\u266A'},  {27, U'\u2190'},
                        {32, U' '},       {65, U'A'},       {127, U'\u2302'}, {176, U'\u2591'},
                        {219, U'\u2588'}, {224, U'\u03B1'}, {255, U' '}};
  for (const Case& c : named) {
    EXPECT_EQ(terminal.cell(c.byte / kColumns, c.byte % kColumns).glyph, c.glyph)
        << "byte " << c.byte;
  }
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16), "");
  EXPECT_EQ(terminal.scrolls(), 0);
}

// Every attribute byte (16 foregrounds x 8 backgrounds x blink) on its own cell.
TEST_P(RendererModeTest, EveryAttributeShowsThePcColoursAndBlink) {
  VideoMemory frame = filled(0x07, 'X');
  for (int attribute = 0; attribute < 256; ++attribute) {
    frame.cells[static_cast<std::size_t>(attribute)].attribute =
        static_cast<std::uint8_t>(attribute);
  }
  Renderer renderer(GetParam());
  Emulator terminal(kRows, kColumns);
  terminal.feed(renderer.render(frame, {}));
  EXPECT_EQ(terminal.mismatches(frame, GetParam()), "");
}

// The full screen with every cell different, then changes of every size in a row of frames:
// after each frame the terminal shows exactly the video memory, and never scrolled.
TEST_P(RendererModeTest, DiffedFramesKeepTheTerminalEqualToVideoMemory) {
  std::mt19937 random(2026);
  Renderer renderer(GetParam());
  Emulator terminal(kRows, kColumns);
  VideoMemory frame = random_frame(random);
  for (int step = 0; step < 40; ++step) {
    terminal.feed(renderer.render(frame, {}));
    ASSERT_EQ(terminal.mismatches(frame, GetParam()), "") << "step " << step;
    ASSERT_EQ(renderer.render(frame, {}), "") << "step " << step;
    const int changes = 1 << (step % 11);
    for (int k = 0; k < changes; ++k) {
      ScreenCell& cell = frame.cells[random() % frame.cells.size()];
      cell = {static_cast<std::uint8_t>(random()),
              random() % 2 ? cell.attribute : static_cast<std::uint8_t>(random())};
    }
  }
  EXPECT_EQ(terminal.scrolls(), 0);
}

TEST(RendererGlyphs, BottomRightCellIsWrittenWithoutScrolling) {
  VideoMemory frame = filled(0x3F);
  print_at(frame, 0, 0, "top");
  print_at(frame, 24, 77, "end");
  Renderer renderer(ColorMode::Ansi16);
  Emulator terminal(kRows, kColumns);
  terminal.feed(renderer.render(frame, {}));
  EXPECT_EQ(terminal.text(0, 0, 3), "top");
  EXPECT_EQ(terminal.text(24, 77, 80), "end");
  EXPECT_EQ(terminal.scrolls(), 0);
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16), "");
}

// ---- Exact bytes of small changes -----------------------------------------------------------

// One renderer through a story of frames; each step names its change and the whole output.
TEST(RendererDiff, SmallChangesGiveSmallExactOutput) {
  struct Step {
    const char* change;
    void (*edit)(VideoMemory&);
    std::string bytes;
  };
  const Step steps[] = {
      {"the same frame again", [](VideoMemory&) {}, ""},
      {"one cell",
       [](VideoMemory& f) {
         f.at(5, 10) = {'X', 0x3F};
       },
       "\x1b[?2026h\x1b[6;11H\x1b[97;46mX\x1b[m\x1b[?2026l"},
      {"the bottom-right cell",
       [](VideoMemory& f) {
         f.at(24, 79) = {'Z', 0x07};
       },
       "\x1b[?2026h\x1b[25;80H\x1b[37;40mZ\x1b[m\x1b[?2026l"},
      {"a smiling face at the top left",
       [](VideoMemory& f) {
         f.at(0, 0) = {1, 0x3F};
       },
       "\x1b[?2026h\x1b[H\x1b[97;46m\u263A\x1b[m\x1b[?2026l"},
      {"two cells one apart: the gap is written again",
       [](VideoMemory& f) {
         f.at(12, 0) = {'a', 0x07};
         f.at(12, 2) = {'b', 0x07};
       },
       "\x1b[?2026h\x1b[13H\x1b[37;40ma b\x1b[m\x1b[?2026l"},
      {"a run with blink, then a new foreground; a far cell on the same row",
       [](VideoMemory& f) {
         f.at(12, 10) = {'a', 0x07};
         f.at(12, 11) = {'b', 0x87};
         f.at(12, 12) = {'c', 0x0E};
         f.at(12, 40) = {'d', 0x0E};
       },
       "\x1b[?2026h\x1b[13;11H\x1b[37;40ma\x1b[5mb\x1b[93;25mc\x1b[27Cd\x1b[m\x1b[?2026l"},
      {"the cursor shown",
       [](VideoMemory& f) {
         f.cursor_visible = true;
         f.cursor_row = 4;
         f.cursor_column = 62;
       },
       "\x1b[?2026h\x1b[5;63H\x1b[?25h\x1b[?2026l"},
      {"a key echoed at the cursor: hidden while drawing, already in place after",
       [](VideoMemory& f) {
         f.at(4, 62) = {'Y', 0x3F};
         f.cursor_column = 63;
       },
       "\x1b[?2026h\x1b[?25l\x1b[5;63H\x1b[97;46mY\x1b[m\x1b[?25h\x1b[?2026l"},
      {"the cursor moved", [](VideoMemory& f) { f.cursor_row = 24; },
       "\x1b[?2026h\x1b[25;64H\x1b[?2026l"},
      {"the cursor hidden", [](VideoMemory& f) { f.cursor_visible = false; },
       "\x1b[?2026h\x1b[?25l\x1b[?2026l"},
      {"the hidden cursor moved", [](VideoMemory& f) { f.cursor_row = 0; }, ""},
  };
  Renderer renderer(ColorMode::Ansi16);
  VideoMemory frame;  // spaces in light grey on black, cursor hidden
  renderer.render(frame, {});
  for (const Step& step : steps) {
    step.edit(frame);
    EXPECT_EQ(renderer.render(frame, {}), step.bytes) << step.change;
  }
}

// The attributes of the terminal are its defaults between frames; a cell's SGR sets both
// colours, and blink only when on.
TEST(RendererDiff, OneCellSelectsItsColoursInEachMode) {
  struct Case {
    ColorMode mode;
    std::uint8_t attribute;
    std::string sgr;
  };
  const Case cases[] = {
      {ColorMode::Ansi16, 0x3F, "97;46"},
      {ColorMode::Ansi16, 0x61, "34;43"},
      {ColorMode::Ansi16, 0x8E, "93;40;5"},
      {ColorMode::TrueColor, 0x3F, "38;2;255;255;255;48;2;0;170;170"},
      {ColorMode::TrueColor, 0x16, "38;2;170;85;0;48;2;0;0;170"},
      {ColorMode::TrueColor, 0xF8, "38;2;85;85;85;48;2;170;170;170;5"},
  };
  for (const Case& c : cases) {
    Renderer renderer(c.mode);
    VideoMemory frame;
    renderer.render(frame, {});
    frame.at(5, 10) = {'X', c.attribute};
    EXPECT_EQ(renderer.render(frame, {}),
              "\x1b[?2026h\x1b[6;11H\x1b[" + c.sgr + "mX\x1b[m\x1b[?2026l")
        << mode_name(c.mode) << " attribute " << int{c.attribute};
  }
}

TEST(RendererDiff, OneChangedCellTouchesOnlyThatCell) {
  VideoMemory frame = filled(0x3F);
  print_at(frame, 1, 18, "Welcome To The Paper, Scissors, Rock Game!");
  Renderer renderer(ColorMode::Ansi16);
  Emulator terminal(kRows, kColumns);
  terminal.feed(renderer.render(frame, {}));
  EXPECT_EQ(terminal.damaged().size(), 2000u);

  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{1, 20}, {24, 79}, {0, 0}}) {
    frame.at(row, column).character = '*';
    const std::string bytes = renderer.render(frame, {});
    terminal.feed(bytes);
    EXPECT_LE(bytes.size(), 40u) << row << "," << column;
    EXPECT_EQ(terminal.damaged(), (std::set<std::pair<int, int>>{{row, column}}));
    EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16), "");
  }
}

TEST_P(RendererModeTest, InvalidateRepaintsEveryCellFromResetAttributes) {
  VideoMemory frame = filled(0x3F);
  print_at(frame, 10, 4, "Thanks For Playing... Good Bye!");
  Renderer renderer(GetParam());
  renderer.render(frame, {});
  EXPECT_EQ(renderer.render(frame, {}), "");

  // The terminal was given back and taken again: it shows something else entirely.
  Emulator terminal(kRows, kColumns);
  terminal.fill_with_sentinel();
  renderer.invalidate();
  const std::string bytes = renderer.render(frame, {});
  terminal.feed(bytes);
  EXPECT_EQ(terminal.damaged().size(), 2000u);
  EXPECT_EQ(terminal.mismatches(frame, GetParam()), "");
  const std::size_t first_sgr = bytes.find('m');
  ASSERT_NE(first_sgr, std::string::npos);
  EXPECT_EQ(bytes.rfind("\x1b[0;", first_sgr), bytes.rfind("\x1b[", first_sgr))
      << "the first SGR resets the attributes";
  EXPECT_EQ(renderer.render(frame, {}), "");
}

// ---- Cursor ---------------------------------------------------------------------------------

TEST(RendererCursor, ShownWherePlacedAndHiddenWhenHidden) {
  struct Case {
    bool visible;
    int row;
    int column;
  };
  const Case cases[] = {{true, 4, 62}, {true, 0, 0},   {false, 10, 0},
                        {true, 24, 0}, {true, 24, 79}, {false, 24, 79}};
  Renderer renderer(ColorMode::Ansi16);
  Emulator terminal(kRows, kColumns);
  VideoMemory frame = filled(0x3F);
  for (const Case& c : cases) {
    frame.cursor_visible = c.visible;
    frame.cursor_row = c.row;
    frame.cursor_column = c.column;
    frame.at(12, c.column).character = 'x';  // cells drawn in the same frame
    terminal.feed(renderer.render(frame, {}));
    EXPECT_EQ(terminal.cursor_visible(), c.visible) << c.row << "," << c.column;
    if (c.visible) {
      EXPECT_EQ(terminal.cursor(), std::make_pair(c.row, c.column));
    }
  }
  EXPECT_EQ(terminal.scrolls(), 0);
}

// ---- Terminals of other sizes ---------------------------------------------------------------

TEST(RendererSize, SmallerTerminalShowsTheTopLeftAndANoticeWhenContentIsCutOff) {
  struct Case {
    TerminalSize size;
    void (*content)(VideoMemory&);
    std::string notice;  // "" for none
  };
  const Case cases[] = {
      {{80, 24},
       [](VideoMemory& f) { print_at(f, 24, 10, "x", 0x07); },
       "Terminal is 80x24: this game needs 80x25. Please enlarge the window."},
      {{80, 24}, [](VideoMemory&) {}, ""},
      {{80, 24}, [](VideoMemory& f) { print_at(f, 24, 0, "\xFF\x20", 0x0F); }, ""},
      {{80, 24},
       [](VideoMemory& f) { f.at(24, 79).attribute = 0x10; },
       "Terminal is 80x24: this game needs 80x25. Please enlarge the window."},
      {{79, 25},
       [](VideoMemory& f) { print_at(f, 3, 79, "x", 0x07); },
       "Terminal is 79x25: this game needs 80x25. Please enlarge the window."},
      {{40, 10},
       [](VideoMemory& f) {
         print_at(f, 4, 7, "Would You Like To Play The Paper-Scissors-Rock Game...?");
       },
       "Terminal is 40x10: needs 80x25."},
      {{12, 3}, [](VideoMemory& f) { print_at(f, 4, 0, "x"); }, "Needs 80x25."},
      {{3, 2}, [](VideoMemory& f) { print_at(f, 4, 0, "x"); }, "80x"},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows);
    VideoMemory frame = filled(0x07);
    print_at(frame, 0, 0, "top left", 0x3F);
    frame.cursor_visible = true;  // at row 1, column 1
    c.content(frame);

    Renderer renderer(ColorMode::Ansi16);
    Emulator terminal(kRows + 5, kColumns + 20);  // larger, to see any write outside
    terminal.fill_with_sentinel();
    terminal.feed(renderer.render(frame, c.size));
    const int width = c.size.columns;
    const int height = c.size.rows;

    for (const auto& [row, column] : terminal.damaged()) {
      ASSERT_TRUE(row < height && column < width) << name << " wrote " << row << "," << column;
    }
    EXPECT_EQ(terminal.damaged().size(), static_cast<std::size_t>(width * height)) << name;
    const int frame_rows = c.notice.empty() ? height : height - 1;
    EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16, frame_rows, width), "") << name;
    if (!c.notice.empty()) {
      const std::string padding(static_cast<std::size_t>(width) - c.notice.size(), ' ');
      EXPECT_EQ(terminal.text(height - 1, 0, width), c.notice + padding) << name;
      EXPECT_EQ(terminal.cell(height - 1, 0).background, indexed(1)) << name << ": on red";
      EXPECT_EQ(terminal.cell(height - 1, 0).foreground, indexed(15)) << name;
    }
    EXPECT_TRUE(terminal.cursor_visible()) << name;
    EXPECT_EQ(terminal.cursor(), std::make_pair(0, 0)) << name;
    EXPECT_EQ(terminal.scrolls(), 0) << name;
  }
}

TEST(RendererSize, NoticeComesAndGoesWithTheContent) {
  const TerminalSize size{80, 24};
  VideoMemory frame = filled(0x07);
  print_at(frame, 23, 0, "row 24");
  Renderer renderer(ColorMode::Ansi16);
  Emulator terminal(size.rows, size.columns);

  terminal.feed(renderer.render(frame, size));
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16, 24), "");

  print_at(frame, 24, 0, "row 25");
  terminal.feed(renderer.render(frame, size));
  EXPECT_EQ(terminal.text(23, 0, 18), "Terminal is 80x24:");

  print_at(frame, 24, 0, "ROW 25");  // changes only what cannot be seen
  EXPECT_EQ(renderer.render(frame, size), "");

  print_at(frame, 24, 0, "      ", 0x07);
  terminal.feed(renderer.render(frame, size));
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16, 24), "");
  EXPECT_EQ(terminal.scrolls(), 0);
}

TEST(RendererSize, LargerTerminalIsDrawnInTheTopLeftOnly) {
  VideoMemory frame = filled(0x3F);
  print_at(frame, 24, 70, "bottom row");
  frame.cursor_visible = true;
  frame.cursor_row = 24;
  frame.cursor_column = 79;
  Renderer renderer(ColorMode::TrueColor);
  Emulator terminal(40, 120);
  terminal.fill_with_sentinel();
  terminal.feed(renderer.render(frame, {120, 40}));
  EXPECT_EQ(terminal.mismatches(frame, ColorMode::TrueColor), "");
  EXPECT_EQ(terminal.damaged().size(), 2000u);
  EXPECT_EQ(terminal.text(25, 0, 120), std::string(120, '#'));
  EXPECT_EQ(terminal.text(0, 80, 120), std::string(40, '#'));
  EXPECT_EQ(terminal.cursor(), std::make_pair(24, 79));
}

TEST(RendererSize, ResizeRepaintsAndCursorOutsideTheTerminalIsHidden) {
  VideoMemory frame = filled(0x3F);
  frame.cursor_visible = true;
  frame.cursor_row = 24;
  Renderer renderer(ColorMode::Ansi16);
  renderer.render(frame, {});

  Emulator terminal(24, 80);
  terminal.fill_with_sentinel();
  terminal.feed(renderer.render(frame, {80, 24}));
  EXPECT_EQ(terminal.damaged().size(), 80u * 24u);
  EXPECT_FALSE(terminal.cursor_visible());
  EXPECT_EQ(terminal.text(23, 0, 18), "Terminal is 80x24:");
}

}  // namespace
}  // namespace psr
