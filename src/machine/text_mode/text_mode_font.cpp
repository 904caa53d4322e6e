#include "machine/text_mode/text_mode_font.hpp"

#include <optional>
#include <string>

#include "machine/pc/cp437.hpp"

namespace psr {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kNoBreakSpace = 0x00A0;

// A box drawn when even the replacement character is missing.
constexpr TextModeFont::Glyph kHollowBox = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                            0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00, 0x00};

TextModeFont::Glyph glyph_rows(const PsfFont& font, std::size_t glyph) {
  TextModeFont::Glyph rows{};
  for (int row = 0; row < TextModeFont::kGlyphHeight; ++row) {
    rows[static_cast<std::size_t>(row)] = font.row_bits(glyph, row);
  }
  return rows;
}

std::optional<std::size_t> find_glyph(const PsfFont& font, char32_t code_point) {
  const auto found = font.glyph_of.find(code_point);
  if (found == font.glyph_of.end()) return std::nullopt;
  return found->second;
}

// The code point whose glyph the byte shows. The display shows 255 blank as a no-break
// space, which is how the code page names it.
char32_t code_point_of(std::uint8_t byte) {
  return byte == 255 ? kNoBreakSpace : cp437_to_unicode(byte);
}

}  // namespace

Result<TextModeFont> text_mode_font(const PsfFont& font) {
  if (font.width != TextModeFont::kGlyphWidth || font.height != TextModeFont::kGlyphHeight) {
    return Result<TextModeFont>::failure("its glyphs are " + std::to_string(font.width) + " x " +
                                         std::to_string(font.height) + ", not 8 x 16");
  }
  const std::optional<std::size_t> replacement = find_glyph(font, kReplacementCharacter);
  const TextModeFont::Glyph stand_in = replacement ? glyph_rows(font, *replacement) : kHollowBox;
  TextModeFont result;
  for (int byte = 0; byte < 256; ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    std::optional<std::size_t> glyph = find_glyph(font, code_point_of(code));
    // Some fonts name the blank glyph only as a space.
    if (!glyph && code == 255) glyph = find_glyph(font, U' ');
    if (glyph) {
      result.glyphs[code] = glyph_rows(font, *glyph);
    } else {
      result.glyphs[code] = stand_in;
      result.missing.push_back(code);
    }
  }
  return result;
}

}  // namespace psr
