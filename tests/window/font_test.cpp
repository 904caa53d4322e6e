// Console fonts read from their files: both PSF versions, compressed or not, the code page
// mapped through the Unicode table, the stand-in for a missing glyph, and clear refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "machine/text_mode/psf_font.hpp"
#include "machine/text_mode/text_mode_font.hpp"
#include "machine/window/font_file.hpp"
#include "machine/window/font_loading.hpp"
#include "window/font_fixture.hpp"

namespace psr {
namespace {

using test::FixtureGlyph;

std::vector<std::uint8_t> rows_of(std::uint8_t value) {
  return std::vector<std::uint8_t>(16, value);
}

TextModeFont::Glyph uniform_glyph(std::uint8_t row) {
  TextModeFont::Glyph glyph;
  glyph.fill(row);
  return glyph;
}

// Glyphs whose rows say which glyph they are, named as a console font names them: the
// smiling face, A (also as the Latin capital alpha look-alike), the box-drawing line, the
// replacement character, and one glyph named only by a combining sequence.
std::vector<FixtureGlyph> sample_glyphs() {
  return {
      {rows_of(0x00), {U' ', 0x00A0}}, {rows_of(0x01), {0x263A}},
      {rows_of(0x41), {U'A', 0x0391}}, {rows_of(0xFF), {0x2500}},
      {rows_of(0x3C), {0xFFFD}},       {rows_of(0x99), {}, {U'e', 0x0301}},
  };
}

TEST(PsfFont, BothVersionsGiveTheSameGlyphsAndNames) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"PSF 1", test::psf1_font(16, sample_glyphs())},
      {"PSF 2", test::psf2_font(8, 16, sample_glyphs())},
  };
  for (const Case& c : cases) {
    const Result<PsfFont> parsed = parse_psf(c.bytes);
    ASSERT_TRUE(parsed) << c.what << ": " << parsed.error();
    const PsfFont& font = *parsed;
    EXPECT_EQ(font.width, 8) << c.what;
    EXPECT_EQ(font.height, 16) << c.what;
    const std::pair<char32_t, std::size_t> names[] = {
        {U' ', 0}, {0x00A0, 0}, {0x263A, 1}, {U'A', 2}, {0x0391, 2}, {0x2500, 3}, {0xFFFD, 4}};
    for (const auto& [code_point, glyph] : names) {
      ASSERT_TRUE(font.glyph_of.contains(code_point))
          << c.what << " U+" << std::hex << std::uint32_t{code_point};
      EXPECT_EQ(font.glyph_of.at(code_point), glyph) << c.what;
    }
    // A sequence's parts are not names of the glyph.
    EXPECT_FALSE(font.glyph_of.contains(U'e')) << c.what;
    EXPECT_FALSE(font.glyph_of.contains(0x0301)) << c.what;
    EXPECT_EQ(font.row_bits(2, 7), 0x41) << c.what;
  }
}

TEST(PsfFont, WideGlyphsKeepTheirRowBytes) {
  const Result<PsfFont> parsed =
      parse_psf(test::psf2_font(12, 4, {{{0xAB, 0xC0, 1, 2, 3, 4, 5, 6}, {U'x'}}}));
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->row_bytes(), 2u);
  EXPECT_EQ(parsed->bytes_per_glyph, 8u);
  EXPECT_EQ(parsed->row_bits(0, 1), 1);
}

TEST(PsfFont, RefusesWhatIsNotAUsableFont) {
  std::vector<std::uint8_t> psf2 = test::psf2_font(8, 16, sample_glyphs());
  std::vector<std::uint8_t> bad_glyph_size = psf2;
  bad_glyph_size[20] = 15;
  const std::vector<std::uint8_t> psf1 = test::psf1_font(16, sample_glyphs());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"empty", {}, "it is not a PSF console font"},
      {"other data", {'G', 'I', 'F', '8', '9', 'a'}, "it is not a PSF console font"},
      {"PSF 1 header cut", {0x36, 0x04, 0x02}, "the file ends inside its header"},
      {"PSF 2 header cut", {psf2.begin(), psf2.begin() + 20}, "the file ends inside its header"},
      {"PSF 1 glyphs cut", {psf1.begin(), psf1.begin() + 1000}, "the file ends inside its glyphs"},
      {"PSF 2 glyphs cut", {psf2.begin(), psf2.begin() + 40}, "the file ends inside its glyphs"},
      {"PSF 2 glyph size wrong", bad_glyph_size, "its header is damaged"},
      {"PSF 1 without table", test::psf1_font(16, sample_glyphs(), false),
       "it has no Unicode table"},
      {"PSF 2 without table", test::psf2_font(8, 16, sample_glyphs(), false),
       "it has no Unicode table"},
  };
  for (const Case& c : cases) {
    const Result<PsfFont> parsed = parse_psf(c.bytes);
    EXPECT_FALSE(parsed) << c.what;
    EXPECT_EQ(parsed.error(), c.error) << c.what;
  }
}

TEST(TextModeFont, MapsTheCodePageThroughTheTableAndMarksWhatIsMissing) {
  const Result<PsfFont> parsed = parse_psf(test::psf1_font(16, sample_glyphs()));
  ASSERT_TRUE(parsed);
  const Result<TextModeFont> built = text_mode_font(*parsed);
  ASSERT_TRUE(built) << built.error();
  const TextModeFont& font = *built;
  const std::pair<std::uint8_t, std::uint8_t> rows[] = {
      {0, 0x00},     // shown blank: the space
      {1, 0x01},     // the smiling face
      {32, 0x00},    // space
      {65, 0x41},    // A
      {0xC4, 0xFF},  // the box-drawing line
      {255, 0x00},   // the no-break space
      {66, 0x3C},    // B is not in the font: the replacement character stands in
      {0xE9, 0x3C},  // nor is Θ
  };
  for (const auto& [byte, row] : rows) {
    EXPECT_EQ(font.glyphs[byte], uniform_glyph(row)) << "byte " << int{byte};
  }
  EXPECT_EQ(font.missing.size(), 256u - 6u);  // all but 0, 1, 32, A, the line and 255
  EXPECT_EQ(std::count(font.missing.begin(), font.missing.end(), 65), 0);
  EXPECT_EQ(std::count(font.missing.begin(), font.missing.end(), 66), 1);
}

TEST(TextModeFont, WithoutAReplacementCharacterAMissingGlyphIsAHollowBox) {
  const Result<PsfFont> parsed = parse_psf(test::psf2_font(8, 16, {{rows_of(0x41), {U'A'}}}));
  ASSERT_TRUE(parsed);
  const Result<TextModeFont> built = text_mode_font(*parsed);
  ASSERT_TRUE(built);
  const TextModeFont::Glyph box = built->glyphs['B'];
  EXPECT_EQ(box[1], 0x00);
  EXPECT_EQ(box[2], 0x7E);
  EXPECT_EQ(box[7], 0x42);
  EXPECT_EQ(box[12], 0x7E);
}

TEST(TextModeFont, RefusesGlyphsOfAnotherSize) {
  const struct {
    int width, height;
    const char* error;
  } cases[] = {{8, 14, "its glyphs are 8 x 14, not 8 x 16"},
               {16, 32, "its glyphs are 16 x 32, not 8 x 16"},
               {9, 16, "its glyphs are 9 x 16, not 8 x 16"}};
  for (const auto& c : cases) {
    const Result<PsfFont> parsed = parse_psf(test::psf2_font(c.width, c.height, {{{}, {U'A'}}}));
    ASSERT_TRUE(parsed);
    const Result<TextModeFont> built = text_mode_font(*parsed);
    EXPECT_FALSE(built);
    EXPECT_EQ(built.error(), c.error);
  }
}

std::vector<std::uint8_t> bytes_of(const std::string& path) {
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
  FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  return bytes;
}

TEST(FontFile, ReadsCompressedAndPlainFilesAlike) {
  const std::vector<std::uint8_t> bytes = test::psf2_font(8, 16, sample_glyphs());
  for (bool compressed : {true, false}) {
    const std::string path =
        test::write_font_file(compressed ? "f.psf.gz" : "f.psf", bytes, compressed);
    const TextModeFontLoad load = load_text_mode_font(path);
    ASSERT_TRUE(load.font) << load.font.error();
    EXPECT_EQ(load.path, path);
    EXPECT_EQ(load.font->glyphs[1][0], 0x01);
  }
}

TEST(FontFile, ReadsEveryMemberOfAGzipFile) {
  // As `cat a.gz b.gz` makes one: gzip reads it as the two files' contents in a row.
  const std::vector<std::uint8_t> bytes = test::psf2_font(8, 16, sample_glyphs());
  const auto half = static_cast<std::ptrdiff_t>(bytes.size() / 2);
  std::vector<std::uint8_t> members;
  for (const auto& part : {std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + half),
                           std::vector<std::uint8_t>(bytes.begin() + half, bytes.end())}) {
    const std::vector<std::uint8_t> member = bytes_of(test::write_font_file("part.gz", part, true));
    members.insert(members.end(), member.begin(), member.end());
  }
  const Result<std::vector<std::uint8_t>> read =
      read_font_file(test::write_font_file("members.psf.gz", members, false));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, bytes);
}

TEST(FontFile, SaysWhyAFileCannotServe) {
  const std::vector<std::uint8_t> bytes = test::psf2_font(8, 16, sample_glyphs());
  const std::vector<std::uint8_t> compressed =
      bytes_of(test::write_font_file("whole.psf.gz", bytes, true));
  std::vector<std::uint8_t> wrong_check = compressed;
  // The trailer's last eight bytes: the check of the uncompressed data, then its size.
  wrong_check[wrong_check.size() - 8] ^= 0xFF;
  std::vector<std::uint8_t> cut_short = compressed;
  cut_short.resize(cut_short.size() / 2);
  // Neither waited on: a FIFO that no one writes, a device that never ends.
  const std::string fifo = testing::TempDir() + "/fifo.psf";
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = test::write_font_file("huge.psf", {}, false);
  std::filesystem::resize_file(huge, (4u << 20) + 1);
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {testing::TempDir() + "/no-such-font.psf.gz", "No such file or directory"},
      {testing::TempDir(), "Is a directory"},
      {fifo, "it is not a regular file"},
      {"/dev/zero", "it is not a regular file"},
      {test::write_font_file("cut.psf.gz", cut_short, false),
       "its compressed data is cut short or damaged"},
      {test::write_font_file("damaged.psf.gz", wrong_check, false),
       "its compressed data is damaged (incorrect data check)"},
      {huge, "it is far too large for a console font"},
      {test::write_font_file("expands.psf.gz", std::vector<std::uint8_t>(5u << 20), true),
       "it is far too large for a console font"},
      {test::write_font_file("text.psf", {'h', 'i'}, false), "it is not a PSF console font"},
  };
  for (const auto& c : cases) {
    const TextModeFontLoad load = load_text_mode_font(c.path);
    EXPECT_FALSE(load.font) << c.path;
    EXPECT_EQ(load.font.error(), c.error) << c.path;
    EXPECT_EQ(load.path, c.path);
  }
  std::filesystem::remove(fifo);
  std::filesystem::remove(huge);
}

// The font the program uses by default, where the system has it: every glyph of the code
// page is there.
TEST(InstalledFont, HasEveryGlyphOfTheCodePage) {
  const std::string path = kDefaultFontPaths[0];
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
  const TextModeFontLoad load = load_text_mode_font(path);
  ASSERT_TRUE(load.font) << load.font.error();
  EXPECT_TRUE(load.font->missing.empty()) << load.font->missing.size() << " missing";
  // The smiling face has its eyes on row 4 and is not the replacement glyph.
  EXPECT_NE(load.font->glyphs[1], load.font->glyphs[2]);
  EXPECT_NE(load.font->glyphs[1], TextModeFont::Glyph{});
  // The horizontal line reaches the cell's last column, so its ninth column joins it.
  EXPECT_TRUE(
      std::ranges::any_of(load.font->glyphs[0xC4], [](std::uint8_t row) { return row == 0xFF; }));
}

}  // namespace
}  // namespace psr
