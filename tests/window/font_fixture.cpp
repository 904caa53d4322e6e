/*
 * Builds PSF 1 and PSF 2 fonts as byte vectors and writes such bytes to a file, plain or through
 * zlib. Both builders append strictly in file order: header, glyph rows, then the Unicode table if
 * asked for. Table entries carry no glyph number, so their order must match the order of the rows.
 * Nothing is shared between calls; a test can cut or alter the returned bytes before writing them
 * out.
 */
#include "window/font_fixture.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace psr::test {
namespace {

// Low byte first, so 0xFFFE goes out as FE FF. Bits above the sixteenth are lost.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The lead byte tells the length and the following bytes carry six bits each: U+263A goes out as
// E2 98 BA.
void put_utf8(std::vector<std::uint8_t>& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<std::uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<std::uint8_t>(0xC0 | c >> 6));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<std::uint8_t>(0xE0 | c >> 12));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<std::uint8_t>(0xF0 | c >> 18));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  }
}

// Appends exactly `bytes` bytes whatever the glyph holds: short rows are filled with zeros, extra
// ones dropped, and a null glyph is blank. Later glyphs therefore stay at their offsets.
void put_rows(std::vector<std::uint8_t>& out, const FixtureGlyph* glyph, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) {
    out.push_back(glyph != nullptr && i < glyph->rows.size() ? glyph->rows[i] : 0);
  }
}

}  // namespace

std::vector<std::uint8_t> psf1_font(int height, const std::vector<FixtureGlyph>& glyphs,
                                    bool with_table) {
  std::vector<std::uint8_t> out = {0x36, 0x04, static_cast<std::uint8_t>(with_table ? 0x06 : 0x00),
                                   static_cast<std::uint8_t>(height)};
  for (std::size_t g = 0; g < 256; ++g) {
    put_rows(out, g < glyphs.size() ? &glyphs[g] : nullptr, static_cast<std::size_t>(height));
  }
  if (!with_table) return out;
  // Glyphs not given still get an entry, just the FFFF terminator, to keep the table in step with
  // the 256 glyphs.
  for (std::size_t g = 0; g < 256; ++g) {
    if (g < glyphs.size()) {
      for (char32_t name : glyphs[g].names) put16(out, static_cast<std::uint32_t>(name));
      if (!glyphs[g].sequence.empty()) {
        // FFFE opens the sequence, so its parts are not taken for single names.
        put16(out, 0xFFFE);
        for (char32_t part : glyphs[g].sequence) put16(out, static_cast<std::uint32_t>(part));
      }
    }
    put16(out, 0xFFFF);
  }
  return out;
}

std::vector<std::uint8_t> psf2_font(int width, int height, const std::vector<FixtureGlyph>& glyphs,
                                    bool with_table) {
  // Rows are padded to whole bytes: 12 dots take (12 + 7) / 8 = 2 bytes, and 4 such rows make 8
  // bytes a glyph.
  const auto row_bytes = static_cast<std::uint32_t>((width + 7) / 8);
  const std::uint32_t glyph_bytes = row_bytes * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> out = {0x72, 0xB5, 0x4A, 0x86};
  put32(out, 0);
  // The header's own length: four magic bytes and seven 32-bit fields, so the glyphs follow
  // directly.
  put32(out, 32);
  put32(out, with_table ? 1 : 0);
  put32(out, static_cast<std::uint32_t>(glyphs.size()));
  put32(out, glyph_bytes);
  put32(out, static_cast<std::uint32_t>(height));
  put32(out, static_cast<std::uint32_t>(width));
  for (const FixtureGlyph& glyph : glyphs) put_rows(out, &glyph, glyph_bytes);
  if (!with_table) return out;
  for (const FixtureGlyph& glyph : glyphs) {
    for (char32_t name : glyph.names) put_utf8(out, name);
    if (!glyph.sequence.empty()) {
      // FE and FF never occur in UTF-8, so they can mark a sequence and an entry's end.
      out.push_back(0xFE);
      for (char32_t part : glyph.sequence) put_utf8(out, part);
    }
    out.push_back(0xFF);
  }
  return out;
}

std::string write_font_file(const std::string& name, const std::vector<std::uint8_t>& bytes,
                            bool compressed) {
  const std::string path = (std::filesystem::path(testing::TempDir()) / name).string();
  if (compressed) {
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(file);
  } else {
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  return path;
}

}  // namespace psr::test
