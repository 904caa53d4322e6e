#pragma once
// Code page 437: every byte is a glyph. The display shows each cell's byte as the Unicode
// character of its glyph; typed Unicode characters that the code page has become its byte.
#include <cstdint>
#include <optional>

namespace psr {

// Whether a code page 437 byte shows no glyph at all: 0, 32 and 255.
constexpr bool cp437_shows_blank(std::uint8_t byte) {
  return byte == 0 || byte == 32 || byte == 255;
}

// The Unicode code point shown for a code page 437 byte (0 a space, 255 a no-break space).
char32_t cp437_to_unicode(std::uint8_t byte);

// One printable ASCII character that stands for the glyph of `byte` where the terminal's
// character set does not have it; ASCII 32..126 stand for themselves, 0 and 255 are a space.
char cp437_ascii_stand_in(std::uint8_t byte);

// The code page 437 byte of a typed character: ASCII 32..126 as themselves, the glyphs of
// 128..255 as their byte. Control-picture glyphs (1..31, 127) are not typed characters.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

}  // namespace psr
