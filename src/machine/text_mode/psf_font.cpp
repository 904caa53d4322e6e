/*
 * Turns the bytes of a console font file into a PsfFont, or into a failure that says why. The
 * leading magic bytes pick one of two parsers, and both work in the same order: check the header,
 * copy the bitmaps, then read the Unicode table into glyph_of. The order matters, because the
 * table begins where the bitmaps end and its readers stop at glyph_count. A font without a table
 * is refused, since its glyphs could not be found by code point.
 */
#include "machine/text_mode/psf_font.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "machine/utf8.hpp"

namespace psr {
namespace {

constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf1HeaderBytes = 4;
constexpr std::size_t kPsf2HeaderBytes = 32;
constexpr std::uint8_t kPsf1Has512 = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x02;
constexpr std::uint8_t kPsf1HasSequences = 0x04;
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr char32_t kPsf1Separator = 0xFFFF;
constexpr char32_t kPsf1StartSequence = 0xFFFE;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2StartSequence = 0xFE;
// Far beyond any console font; a header claiming more is damaged.
constexpr std::uint32_t kMostGlyphs = 65'536;
constexpr std::uint32_t kMostDots = 64;

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
  // The size test comes first because std::equal reads magic.size() bytes of the file without
  // knowing where it ends.
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// The caller must have checked that four bytes exist at `at`. Each byte is widened to unsigned 32
// bits before its shift, so a high top byte cannot run into a sign bit. Bytes 20 01 00 00 give
// 0x120, that is 288.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

Result<PsfFont> failure(std::string why) {
  return Result<PsfFont>::failure(std::move(why));
}

// The first name a glyph is given wins: a later glyph claiming the same code point is an
// alternative the table offers, not a replacement.
void name_glyph(PsfFont& font, char32_t code_point, std::size_t glyph) {
  font.glyph_of.try_emplace(code_point, glyph);
}

void read_psf1_table(std::span<const std::uint8_t> table, PsfFont& font) {
  std::size_t glyph = 0;
  bool in_sequence = false;
  // The bound at + 1 drops an odd last byte, and the glyph bound ends the reading once every glyph
  // has had its list. With 41 00 FF FF 42 00, glyph 0 is named U+0041 and glyph 1 U+0042.
  for (std::size_t at = 0; at + 1 < table.size() && glyph < font.glyph_count; at += 2) {
    const char32_t value = char32_t{table[at]} | char32_t{table[at + 1]} << 8;
    if (value == kPsf1Separator) {
      ++glyph;
      in_sequence = false;
    } else if (value == kPsf1StartSequence) {
      in_sequence = true;
    } else if (!in_sequence) {
      name_glyph(font, value, glyph);
    }
  }
}

void read_psf2_table(std::span<const std::uint8_t> table, PsfFont& font) {
  std::size_t glyph = 0;
  bool in_sequence = false;
  std::size_t at = 0;
  while (at < table.size() && glyph < font.glyph_count) {
    // The markers are tested before decoding: neither FF nor FE can occur in UTF-8, so they never
    // cut into a character.
    if (table[at] == kPsf2Separator) {
      ++glyph, ++at;
      in_sequence = false;
    } else if (table[at] == kPsf2StartSequence) {
      ++at;
      // Read_utf8 moves `at` past at least one byte even when it finds no character, so damaged
      // bytes are passed over and the loop still ends. Inside a sequence the characters are
      // decoded too, only to step over them.
      in_sequence = true;
    } else if (const std::optional<char32_t> code_point = read_utf8(table, at)) {
      if (!in_sequence) name_glyph(font, *code_point, glyph);
    }
  }
}

// Checks that the glyphs fit the file and copies them; the table follows them.
std::optional<std::string> take_bitmaps(std::span<const std::uint8_t> bytes,
                                        std::size_t header_bytes, PsfFont& font) {
  // Both parsers bound the factors: at most 512 glyphs of 255 bytes for PSF 1, and 65,536 of 512
  // bytes for PSF 2, so the product fits even 32 bits.
  const std::size_t size = font.glyph_count * font.bytes_per_glyph;
  // The header is compared first so that the subtraction cannot wrap below zero.
  if (bytes.size() < header_bytes || bytes.size() - header_bytes < size) {
    return "the file ends inside its glyphs";
  }
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(header_bytes);
  font.bitmaps.assign(first, first + static_cast<std::ptrdiff_t>(size));
  return std::nullopt;
}

Result<PsfFont> parse_psf1(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPsf1HeaderBytes) return failure("the file ends inside its header");
  const std::uint8_t mode = bytes[2];
  PsfFont font;
  font.width = 8;
  font.height = bytes[3];
  font.glyph_count = (mode & kPsf1Has512) != 0 ? 512 : 256;
  // At 8 dots wide a row is one byte, so the height is also the glyph's size in bytes.
  font.bytes_per_glyph = bytes[3];
  if (font.height == 0) return failure("its glyphs have no rows");
  if (auto error = take_bitmaps(bytes, kPsf1HeaderBytes, font)) return failure(*error);
  if ((mode & (kPsf1HasTable | kPsf1HasSequences)) == 0) return failure("it has no Unicode table");
  read_psf1_table(bytes.subspan(kPsf1HeaderBytes + font.bitmaps.size()), font);
  return font;
}

Result<PsfFont> parse_psf2(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kPsf2HeaderBytes) return failure("the file ends inside its header");
  const std::uint32_t header_bytes = le32(bytes, 8);
  const std::uint32_t flags = le32(bytes, 12);
  const std::uint32_t glyph_count = le32(bytes, 16);
  const std::uint32_t bytes_per_glyph = le32(bytes, 20);
  const std::uint32_t height = le32(bytes, 24);
  const std::uint32_t width = le32(bytes, 28);
  // Height and width are limited before they are multiplied. The size must match rows padded to
  // whole bytes: 16 rows of 9 dots take 16 * 2 = 32. A header longer than 32 bytes is accepted,
  // and the glyphs are then taken from where it says it ends.
  if (header_bytes < kPsf2HeaderBytes || glyph_count == 0 || glyph_count > kMostGlyphs ||
      width == 0 || width > kMostDots || height == 0 || height > kMostDots ||
      bytes_per_glyph != height * ((width + 7) / 8)) {
    return failure("its header is damaged");
  }
  PsfFont font;
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  font.glyph_count = glyph_count;
  font.bytes_per_glyph = bytes_per_glyph;
  if (auto error = take_bitmaps(bytes, header_bytes, font)) return failure(*error);
  if ((flags & kPsf2HasTable) == 0) return failure("it has no Unicode table");
  read_psf2_table(bytes.subspan(header_bytes + font.bitmaps.size()), font);
  return font;
}

}  // namespace

Result<PsfFont> parse_psf(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, kPsf1Magic)) return parse_psf1(bytes);
  if (starts_with(bytes, kPsf2Magic)) return parse_psf2(bytes);
  return failure("it is not a PSF console font");
}

}  // namespace psr
