#pragma once
// The UTF-8 bytes that show each code page 437 byte's glyph on a terminal.
//
// Every one of the 256 bytes has a printable glyph (cp437_to_unicode); none of the encodings
// holds a C0 or C1 control code, so no byte of a cell can act on the terminal.
#include <array>
#include <cstdint>
#include <string_view>

namespace psr {

class GlyphTable {
 public:
  // One to three bytes of UTF-8 (all code page 437 glyphs lie in the Basic Multilingual
  // Plane).
  std::string_view operator[](std::uint8_t byte) const {
    return {bytes_[byte].data(), sizes_[byte]};
  }

 private:
  friend const GlyphTable& glyph_table();
  GlyphTable();

  std::array<std::array<char, 4>, 256> bytes_{};
  std::array<std::uint8_t, 256> sizes_{};
};

// Built once, on first use, and never changed.
const GlyphTable& glyph_table();

}  // namespace psr
