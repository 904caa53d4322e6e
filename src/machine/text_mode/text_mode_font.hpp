#pragma once
// The 256 glyphs of code page 437 as the text mode draws them: 8 dots by 16 rows each,
// taken from a console font through its Unicode table.
//
// A glyph the font does not have is drawn as the font's own replacement character
// (U+FFFD) when it has one, else as a hollow box, so that a missing glyph is seen rather
// than silently blank; the bytes that lacked one are listed in `missing`.
//
// Pure; any thread.
#include <array>
#include <cstdint>
#include <vector>

#include "core/result.hpp"
#include "machine/text_mode/psf_font.hpp"

namespace psr {

struct TextModeFont {
  static constexpr int kGlyphWidth = 8;
  static constexpr int kGlyphHeight = 16;
  using Glyph = std::array<std::uint8_t, kGlyphHeight>;  // one byte a row; bit 7 the left dot

  std::array<Glyph, 256> glyphs{};
  std::vector<std::uint8_t> missing;  // code page bytes drawn with the stand-in
};

// Refuses a font whose glyphs are not 8 x 16.
Result<TextModeFont> text_mode_font(const PsfFont& font);

}  // namespace psr
