/*
 * Tests the UTF-8 decoder in two ways: whole byte strings become lists of code points, with
 * malformed sequences dropped and the good text beside them kept, and one character is fed byte by
 * byte, each step telling whether it goes on, is complete or has failed.
 */
#include "machine/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace psr {
namespace {

TEST(Utf8, OnlyCharactersComeOut) {
  const struct {
    const char* what;
    // Some literals are split before "a" because a is a hex digit: joined, it would be read as
    // part of the \x escape.
    std::string bytes;
    std::vector<char32_t> want;
  } cases[] = {
      {"ASCII", "aZ~", {U'a', U'Z', U'~'}},
      {"two, three and four bytes",
       "\xc3\xa9\xe2\x99\xaa\xf0\x9f\x98\x80",
       {0xE9, 0x266A, 0x1F600}},
      {"the last code point", "\xf4\x8f\xbf\xbf", {0x10FFFF}},
      {"past the last code point",
       "\xf4\x90\x80\x80"
       "a",
       {U'a'}},
      {"overlong /",
       "\xc0\xaf\xe0\x80\xaf\xf0\x80\x80\xaf"
       "a",
       {U'a'}},
      {"a surrogate",
       "\xed\xa0\x80"
       "a",
       {U'a'}},
      {"just below and above the surrogates", "\xed\x9f\xbf\xee\x80\x80", {0xD7FF, 0xE000}},
      {"a stray continuation byte",
       "\x80"
       "a",
       {U'a'}},
      {"a lead byte F5 and above",
       "\xf5\xff"
       "a",
       {U'a'}},
      {"cut short by ASCII, which is kept",
       "\xe2\x99"
       "a",
       {U'a'}},
      {"cut short by another character", "\xe2\xc3\xa9", {0xE9}},
      {"cut short by the end", "a\xe2\x99", {U'a'}},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_code_points(c.bytes), c.want) << c.what;
}

TEST(Utf8, ACharacterReadAByteAtATimeSaysWhereItEnds) {
  using Step = Utf8Character::Step;
  // One object serves all the sequences, so a refused start, a finished character and a broken one
  // must each leave it ready to start again.
  Utf8Character character;
  EXPECT_FALSE(character.start('a'));
  EXPECT_FALSE(character.start(0x80));
  EXPECT_FALSE(character.start(0xC1));
  ASSERT_TRUE(character.start(0xE2));
  EXPECT_EQ(character.feed(0x99), Step::More);
  EXPECT_EQ(character.feed(0xAA), Step::Character);
  EXPECT_EQ(character.code_point(), U'\u266A');
  ASSERT_TRUE(character.start(0xE2));
  EXPECT_EQ(character.feed('x'), Step::Broken);
  ASSERT_TRUE(character.start(0xE0));
  EXPECT_EQ(character.feed(0x80), Step::More);
  // E0 80 AF has the right shape but spells 2F in three bytes, and this is reported at the last
  // byte.
  EXPECT_EQ(character.feed(0xAF), Step::NoCharacter);
}

}  // namespace
}  // namespace psr
