#pragma once
// Small console fonts built in memory, in the file formats the system ships.
#include <cstdint>
#include <string>
#include <vector>

namespace psr::test {

// One glyph of a font to build: its rows and the code points that name it; a sequence
// (several code points for one glyph) follows the single names.
struct FixtureGlyph {
  std::vector<std::uint8_t> rows;
  std::vector<char32_t> names;
  std::vector<char32_t> sequence = {};
};

// PSF 1: 8 dots wide, `height` rows, 256 glyphs (those not given are blank and unnamed).
std::vector<std::uint8_t> psf1_font(int height, const std::vector<FixtureGlyph>& glyphs,
                                    bool with_table = true);
// PSF 2: `width` x `height`, exactly the glyphs given.
std::vector<std::uint8_t> psf2_font(int width, int height, const std::vector<FixtureGlyph>& glyphs,
                                    bool with_table = true);

// Writes `bytes` to a new file in the test's temporary folder, gzip-compressed or not.
std::string write_font_file(const std::string& name, const std::vector<std::uint8_t>& bytes,
                            bool compressed);

}  // namespace psr::test
