#pragma once
// TextScreen: the program's only visual output, a grid of (character, attribute) cells
// kept in the machine's video memory, with the cursor, the current attribute and the
// wrap rule of the PC's text output. Positions are 1-based; every operation acts on the
// cells at once. A value it cannot accept raises error 5 and changes nothing further.
// Used on the program's thread only.
#include <cstdint>
#include <optional>

#include "console/keyboard.hpp"
#include "core/text.hpp"
#include "machine/video_memory.hpp"

namespace psr {

class TextScreen {
 public:
  // -1 (or anything whose low 8 bits are 255) keeps that dimension in set_width; this
  // value keeps that coordinate in locate.
  static constexpr std::int16_t kKeepDimension = -1;
  static constexpr std::int16_t kKeepCoordinate = -32768;

  TextScreen(VideoMemory& video, Keyboard& keyboard);

  void set_width(std::int16_t columns, std::int16_t rows = kKeepDimension);
  // Colours in the PC text palette order: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
  // 5 magenta, 6 brown, 7 light grey, 8..15 their bright forms. A foreground takes 0..31
  // (16 and up blink); a background 0..15, of which only 0..7 show; a border is checked.
  void set_colors(std::optional<std::int16_t> foreground, std::optional<std::int16_t> background,
                  std::optional<std::int16_t> border = std::nullopt);
  void clear_screen();
  void locate(std::int16_t row, std::int16_t column);
  void show_cursor(std::int16_t visible);
  void print_text(const Text& text);
  void end_line();

  // Back to the state found at start for the current mode: the whole screen, attribute 7
  // (light grey on black). Used by the error report.
  void reset_to_start_state();

  std::uint8_t attribute() const { return attribute_; }
  bool wrap_pending() const { return wrap_pending_; }

 private:
  void scroll();
  void present_cursor();

  VideoMemory& video_;
  Keyboard& keyboard_;
  int columns_ = VideoMemory::kColumns;
  int rows_ = VideoMemory::kRows;
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  bool cursor_visible_ = false;
  std::uint8_t attribute_ = 7;
};

}  // namespace psr
