/*
 * Fills a table with the bytes to send for each code page 437 byte. Both builders test for a blank
 * first, then get the glyph's bytes and store them through set(). One encodes UTF-8 directly; the
 * other asks the caller's encoder and falls back to ASCII when the answer is absent or fails the
 * byte check.
 */
#include "machine/terminal/render_glyphs.hpp"

#include <algorithm>

#include "machine/pc/cp437.hpp"

namespace psr {
namespace {

std::string encode_utf8(char32_t code_point) {
  auto byte = [](char32_t bits) { return static_cast<char>(static_cast<unsigned char>(bits)); };
  if (code_point < 0x80) return {byte(code_point)};
  if (code_point < 0x800) return {byte(0xC0 | (code_point >> 6)), byte(0x80 | (code_point & 0x3F))};
  // Three bytes at most, so a code point must be below 0x10000: U+2588 gives E2 96 88.
  return {byte(0xE0 | (code_point >> 12)), byte(0x80 | ((code_point >> 6) & 0x3F)),
          byte(0x80 | (code_point & 0x3F))};
}

// An encoding in a character set other than UTF-8 is sent only when no byte of it can be a
// control code there (C0, DEL, C1) and it fits a table entry.
bool safe_in_8_bit_set(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 4) return false;
  return std::none_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
  });
}

}  // namespace

// Copies the bytes, so a temporary may be passed. The length is not checked here: callers must
// keep to the four bytes an entry holds.
void GlyphTable::set(std::uint8_t byte, std::string_view bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_[byte].begin());
  sizes_[byte] = static_cast<std::uint8_t>(bytes.size());
}

GlyphTable GlyphTable::utf8() {
  GlyphTable table;
  for (int byte = 0; byte < 256; ++byte) {
    const auto cp437 = static_cast<std::uint8_t>(byte);
    table.set(cp437, cp437_shows_blank(cp437) ? " " : encode_utf8(cp437_to_unicode(cp437)));
  }
  return table;
}

GlyphTable GlyphTable::for_character_set(const Encoder& encode) {
  GlyphTable table;
  for (int byte = 0; byte < 256; ++byte) {
    const auto cp437 = static_cast<std::uint8_t>(byte);
    const char stand_in = cp437_ascii_stand_in(cp437);
    // Tested before encoding, so a blank is a space whatever the encoder would answer.
    if (cp437_shows_blank(cp437)) {
      table.set(cp437, " ");
      continue;
    }
    const std::optional<std::string> encoded = encode(cp437_to_unicode(cp437));
    if (encoded && safe_in_8_bit_set(*encoded)) {
      table.set(cp437, *encoded);
    } else {
      table.set(cp437, std::string_view(&stand_in, 1));
    }
  }
  return table;
}

}  // namespace psr
