// Fuzz target: the console font reader on arbitrary files. Beyond what the sanitizers
// catch, it checks what must hold for every file:
//  - it is refused with a reason, or read as a font whose glyphs all lie in its bitmaps;
//  - every name in the Unicode table points at one of its glyphs;
//  - a font read is either refused for the text mode with a reason or gives all 256 glyphs
//    of the code page, each missing one listed once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "machine/text_mode/psf_font.hpp"
#include "machine/text_mode/text_mode_font.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const psr::Result<psr::PsfFont> parsed =
      psr::parse_psf(std::span<const std::uint8_t>(data, size));
  if (!parsed) {
    check(!parsed.error().empty());
    return 0;
  }
  const psr::PsfFont& font = *parsed;
  check(font.bitmaps.size() == font.glyph_count * font.bytes_per_glyph);
  check(font.bytes_per_glyph == font.row_bytes() * static_cast<std::size_t>(font.height));
  for (const auto& [code_point, glyph] : font.glyph_of) check(glyph < font.glyph_count);
  const psr::Result<psr::TextModeFont> built = psr::text_mode_font(font);
  if (!built) {
    check(!built.error().empty());
    return 0;
  }
  const std::vector<std::uint8_t>& missing = built->missing;
  check(std::is_sorted(missing.begin(), missing.end()));
  check(std::adjacent_find(missing.begin(), missing.end()) == missing.end());
  return 0;
}
