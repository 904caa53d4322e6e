#include "machine/terminal/render_glyphs.hpp"

#include "machine/terminal/cp437.hpp"

namespace psr {
namespace {

std::uint8_t encode_utf8(char32_t code_point, std::array<char, 4>& out) {
  auto byte = [](char32_t bits) { return static_cast<char>(static_cast<unsigned char>(bits)); };
  if (code_point < 0x80) {
    out[0] = byte(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = byte(0xC0 | (code_point >> 6));
    out[1] = byte(0x80 | (code_point & 0x3F));
    return 2;
  }
  out[0] = byte(0xE0 | (code_point >> 12));
  out[1] = byte(0x80 | ((code_point >> 6) & 0x3F));
  out[2] = byte(0x80 | (code_point & 0x3F));
  return 3;
}

}  // namespace

GlyphTable::GlyphTable() {
  for (std::size_t byte = 0; byte < bytes_.size(); ++byte) {
    sizes_[byte] = encode_utf8(cp437_to_unicode(static_cast<std::uint8_t>(byte)), bytes_[byte]);
  }
}

const GlyphTable& glyph_table() {
  static const GlyphTable table;
  return table;
}

}  // namespace psr
