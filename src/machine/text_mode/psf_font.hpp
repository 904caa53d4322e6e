#pragma once
// Linux console fonts (PSF, versions 1 and 2) as the bytes of their file, already
// uncompressed: the glyph bitmaps and the Unicode table that names each glyph.
//
// PSF 1: magic 36 04, mode, glyph height; 8 dots wide; 256 glyphs, or 512 with mode bit 0;
//        a Unicode table with mode bit 1 or 2, of 16-bit little-endian code points.
// PSF 2: magic 72 B5 4A 86, then 32-bit little-endian version, header size, flags, glyph
//        count, bytes per glyph, height and width; a Unicode table with flag bit 0, of
//        UTF-8 code points.
// In both tables each glyph's list ends with FFFF (PSF 1) or FF (PSF 2); what follows the
// start of a sequence (FFFE, or FE) names combining sequences, which no single byte of a
// code page can stand for, and is skipped.
//
// Pure; any thread.
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"

namespace psr {

struct PsfFont {
  int width = 0;   // dots
  int height = 0;  // rows
  std::size_t glyph_count = 0;
  std::size_t bytes_per_glyph = 0;  // height rows of (width + 7) / 8 bytes, top row first
  std::vector<std::uint8_t> bitmaps;
  std::unordered_map<char32_t, std::size_t> glyph_of;  // code point -> glyph index

  // Row `row` of a glyph, for fonts 8 dots wide: bit 7 is the leftmost dot.
  std::uint8_t row_bits(std::size_t glyph, int row) const {
    return bitmaps[glyph * bytes_per_glyph + static_cast<std::size_t>(row) * row_bytes()];
  }
  std::size_t row_bytes() const { return (static_cast<std::size_t>(width) + 7) / 8; }
};

Result<PsfFont> parse_psf(std::span<const std::uint8_t> bytes);

}  // namespace psr
