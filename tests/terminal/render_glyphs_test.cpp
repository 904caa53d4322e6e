// The glyph tables: UTF-8, and for other character sets what the set has, in that set, with
// ASCII stand-ins for the rest; the real conversions of the system's iconv included.
#include "machine/terminal/render_glyphs.hpp"

#include <gtest/gtest.h>

#include <string>

#include "machine/pc/cp437.hpp"
#include "machine/posix/terminal_description.hpp"
#include "machine/terminal/renderer.hpp"
#include "terminal/vterm_emulator.hpp"

namespace psr {
namespace {

// Every entry one to four bytes, none of them C0, DEL or (outside UTF-8) C1.
void expect_safe(const GlyphTable& table, bool utf8, const std::string& name) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string_view glyph = table[static_cast<std::uint8_t>(byte)];
    ASSERT_GE(glyph.size(), 1u) << name << " byte " << byte;
    ASSERT_LE(glyph.size(), 4u) << name << " byte " << byte;
    for (char c : glyph) {
      const auto value = static_cast<unsigned char>(c);
      EXPECT_FALSE(value < 0x20 || value == 0x7F || (!utf8 && value >= 0x80 && value < 0xA0))
          << name << " byte " << byte << " has " << int{value};
    }
  }
}

TEST(GlyphTable, EncodersAnswersAreUsedOnlyWhenSafe) {
  struct Case {
    const char* name;
    GlyphTable::Encoder encode;
    std::uint8_t byte;
    std::string glyph;
  };
  const auto latin1 = [](char32_t c) -> std::optional<std::string> {
    if (c >= 0x100) return std::nullopt;
    return std::string(1, static_cast<char>(c));
  };
  const Case cases[] = {
      {"Latin-1 has it", latin1, 0x82, "\xE9"},  // e acute
      {"Latin-1 lacks it", latin1, 0x01, "o"},   // the smiling face
      {"box drawing stand-in", latin1, 0xC9, "+"},
      {"vertical line stand-in", latin1, 0xBA, "|"},
      {"horizontal line stand-in", latin1, 0xC4, "-"},
      {"shade stand-in", latin1, 0xB1, "#"},
      {"arrow stand-in", latin1, 27, "<"},
      {"ASCII is itself", latin1, 'A', "A"},
      {"blanks are a space", latin1, 255, " "},
      {"a C1 byte is refused",
       [](char32_t) -> std::optional<std::string> { return std::string("\x80"); }, 0xC4, "-"},
      {"an escape is refused",
       [](char32_t) -> std::optional<std::string> { return std::string("\x1b$B!!"); }, 0x82, "e"},
      {"two safe bytes are kept",
       [](char32_t) -> std::optional<std::string> { return std::string("\xA8\xA0"); }, 0xC4,
       "\xA8\xA0"},
      {"nothing converts", [](char32_t) -> std::optional<std::string> { return std::nullopt; },
       0xE1, "B"},
  };
  for (const Case& c : cases) {
    const GlyphTable table = GlyphTable::for_character_set(c.encode);
    EXPECT_EQ(table[c.byte], c.glyph) << c.name;
    expect_safe(table, false, c.name);
  }
}

TEST(GlyphTable, Utf8IsTheUnicodeGlyph) {
  const GlyphTable table = GlyphTable::utf8();
  EXPECT_EQ(table[1], "\u263A");
  EXPECT_EQ(table[27], "\u2190");
  EXPECT_EQ(table[0xC4], "\u2500");
  EXPECT_EQ(table[0], " ");
  EXPECT_EQ(table[255], " ");
  expect_safe(table, true, "UTF-8");
}

// The locale's character set as the system's iconv converts it.
TEST(GlyphTable, SystemCharacterSets) {
  struct Case {
    const char* character_set;
    std::uint8_t byte;
    std::string glyph;
  };
  const Case cases[] = {
      {"UTF-8", 0x01, "\u263A"},
      {"ISO-8859-1", 0x82, "\xE9"},
      {"ISO-8859-1", 0x9B, "\xA2"},  // cent sign
      {"ISO-8859-1", 0xE1, "\xDF"},  // sharp s
      {"ISO-8859-1", 0x01, "o"},
      {"ISO-8859-1", 0xCD, "="},
      {"ANSI_X3.4-1968", 0x82, "e"},  // the C locale: ASCII only
      {"ANSI_X3.4-1968", 0x02, "O"},
      {"KOI8-R", 0xC4, "-"},  // KOI8-R has it, but at 0x80: a C1 byte to the terminal
      {"KOI8-R", 0xFA, "."},  // its middle dot lies at 0x9E, in C1 too
      {"NO-SUCH-SET", 0x82, "e"},
  };
  for (const Case& c : cases) {
    const GlyphTable table = posix::glyph_table_for(c.character_set);
    EXPECT_EQ(table[c.byte], c.glyph) << c.character_set << " byte " << int{c.byte};
    expect_safe(table, posix::is_utf8(c.character_set), c.character_set);
  }
  EXPECT_TRUE(posix::is_utf8("utf8"));
  EXPECT_TRUE(posix::is_utf8("UTF-8"));
  EXPECT_FALSE(posix::is_utf8("ISO-8859-1"));
}

// The keys an 8-bit terminal types: each byte one character of its set; UTF-8, and a set
// with nothing above ASCII (most often a UTF-8 terminal with the locale unset), stay UTF-8.
TEST(TypedCharacters, EightBitSetsByteByByte) {
  const auto latin1 = posix::typed_characters_for("ISO-8859-1");
  ASSERT_TRUE(latin1);
  EXPECT_EQ((*latin1)[0xE9 - 0x80], U'\u00E9');
  EXPECT_EQ((*latin1)[0x85 - 0x80], 0u) << "a control byte";
  const auto koi8 = posix::typed_characters_for("KOI8-R");
  ASSERT_TRUE(koi8);
  EXPECT_EQ((*koi8)[0xC1 - 0x80], U'\u0430');  // Cyrillic a
  EXPECT_EQ((*koi8)[0x80 - 0x80], U'\u2500');  // box drawing where Latin sets have C1
  EXPECT_FALSE(posix::typed_characters_for("UTF-8"));
  EXPECT_FALSE(posix::typed_characters_for("ANSI_X3.4-1968"));
  EXPECT_FALSE(posix::typed_characters_for("NO-SUCH-SET"));
}

// Every byte drawn for an 8-bit terminal: nothing but printable bytes and the frame's own
// sequences reach it.
TEST(GlyphTable, EightBitFrameHoldsNoControlByte) {
  VideoMemory frame;
  for (int byte = 0; byte < 256; ++byte) {
    frame.cells[static_cast<std::size_t>(byte)] = {static_cast<std::uint8_t>(byte), 0x07};
  }
  Renderer renderer({ColorMode::Ansi16, true}, posix::glyph_table_for("ISO-8859-1"));
  EXPECT_EQ(test::stray_bytes(renderer.render(frame, {}), test::Charset::EightBit), "");
}

}  // namespace
}  // namespace psr
