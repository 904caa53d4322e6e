#pragma once
// Renderer: the display's video memory -> the bytes that make a VT terminal show it.
//
// Pure: it writes nothing itself. It keeps the last frame it produced bytes for and
// answers only the difference, inside synchronized-output brackets (CSI ? 2026 h / l).
// Every cell is written by position (the terminal's autowrap is off while the program
// runs), the bottom-right one included; no byte of any cell reaches the terminal as a
// control code. Between frames it leaves the terminal's attributes at their defaults; whoever
// else writes to the terminal and may have changed what it shows calls invalidate().
#include <array>
#include <string>

#include "machine/video_memory.hpp"

namespace psr {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

enum class ColorMode {
  Ansi16,     // 16-colour SGR, PC colours through the ANSI index order
  TrueColor,  // the exact PC shades as 24-bit colour (COLORTERM says the terminal can)
};

class Renderer {
 public:
  explicit Renderer(ColorMode mode) : mode_(mode) {}

  // The bytes that bring the terminal from the last frame to `frame`; empty when nothing
  // changed. On a terminal smaller than 80 x 25 it shows what fits and, when a cut-off
  // cell holds anything, a plain notice of the size needed.
  std::string render(const VideoMemory& frame, TerminalSize size);
  // The next render repaints everything (after a resize, or when the terminal was given
  // back and taken again).
  void invalidate();

 private:
  enum class CursorShown { Unknown, Hidden, Visible };

  ColorMode mode_;
  // What the terminal shows in its top-left cells (the notice included), row by row with
  // VideoMemory's stride; only the part inside shown_size_ means anything.
  std::array<ScreenCell, VideoMemory::kColumns * VideoMemory::kRows> shown_{};
  TerminalSize shown_size_{};
  bool shown_valid_ = false;  // false before the first frame and after invalidate()
  CursorShown cursor_shown_ = CursorShown::Unknown;
  int cursor_shown_row_ = 0;  // 0-based, meaningful while the cursor is shown
  int cursor_shown_column_ = 0;
};

}  // namespace psr
