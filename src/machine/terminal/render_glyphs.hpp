#pragma once
// The bytes that show each code page 437 byte's glyph on the terminal, in the terminal's own
// character set. Built once at start and handed to the renderer, which never converts
// anything itself.
//
// No entry holds a C0 control code, DEL or, in any character set, a byte of 0x80-0x9F (an
// 8-bit terminal takes those for C1 controls), so no byte of a cell can act on the terminal.
// Every entry is one to four bytes and shows one character cell; the blank glyphs (0, 32,
// 255) are a single space everywhere.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace psr {

class GlyphTable {
 public:
  // The bytes of a code point in the terminal's character set, or nothing when the set
  // does not have it.
  using Encoder = std::function<std::optional<std::string>(char32_t)>;

  // Every glyph as its Unicode character in UTF-8.
  static GlyphTable utf8();
  // For any other character set: every glyph the set has, in that set (as `encode` gives
  // it); a plain ASCII stand-in for the rest and for any encoding that is not safe to send.
  static GlyphTable for_character_set(const Encoder& encode);

  std::string_view operator[](std::uint8_t byte) const {
    return {bytes_[byte].data(), sizes_[byte]};
  }

 private:
  GlyphTable() = default;
  void set(std::uint8_t byte, std::string_view bytes);

  std::array<std::array<char, 4>, 256> bytes_{};
  std::array<std::uint8_t, 256> sizes_{};
};

}  // namespace psr
