#pragma once
// Renderer: the display's video memory -> the bytes that make a VT terminal show it.
//
// Pure: it writes nothing itself, reads no environment and converts no characters; it is
// given what the terminal can do and the bytes of every glyph. It keeps the last frame it
// produced bytes for and answers only the difference, inside synchronized-output brackets
// (CSI ? 2026 h / l). Every cell is written by position (the terminal's autowrap is off
// while the program runs), the bottom-right one included; no byte of any cell reaches the
// terminal as a control code. Between frames it leaves the terminal's attributes at their
// defaults; whoever else writes to the terminal and may have changed what it shows calls
// invalidate().
//
// The picture stands in the terminal's top-left 80 x 25 cells. Whenever the terminal's size
// changes (and after invalidate()) the next frame is a full one: everything outside the
// picture is erased to the terminal's default background and the picture painted anew, so
// that nothing of an earlier frame, notice or reflowed line survives.
#include <array>
#include <string>

#include "machine/terminal/render_glyphs.hpp"
#include "machine/terminal/terminal_capabilities.hpp"
#include "machine/terminal_size.hpp"
#include "machine/video_memory.hpp"

namespace psr {

class Renderer {
 public:
  explicit Renderer(TerminalCapabilities capabilities = {}, GlyphTable glyphs = GlyphTable::utf8())
      : capabilities_(capabilities), glyphs_(glyphs) {}

  // The bytes that bring the terminal from the last frame to `frame` at `size`; empty when
  // nothing changed. A size other than the last one gives a full frame. On a terminal
  // smaller than 80 x 25 it shows what fits and, while a cut-off cell holds something a
  // player could see, a notice of the size needed on the last row that fits.
  std::string render(const VideoMemory& frame, TerminalSize size);
  // The same, for the last frame before the terminal is given back: never with the notice,
  // since nothing would take it away afterwards.
  std::string render_last(const VideoMemory& frame, TerminalSize size);
  // The next render is a full one (the terminal was given back and taken again, or written
  // by someone else).
  void invalidate();

 private:
  enum class CursorShown { Unknown, Hidden, Visible };
  enum class Notice { Allowed, Never };

  std::string render_frame(const VideoMemory& frame, TerminalSize size, Notice notice);

  TerminalCapabilities capabilities_;
  GlyphTable glyphs_;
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
