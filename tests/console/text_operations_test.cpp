/*
 * Checks the text functions byte by byte: upper-casing, counting members of a set, making a
 * one-byte text from a code, and joining. Texts may hold zero bytes, and the accented letters
 * follow code page 437. Refusals arrive as a ProgramError whose code is compared.
 */
#include "console/text_operations.hpp"

#include <gtest/gtest.h>

#include "support/screens.hpp"

#include "core/program_exit.hpp"

namespace psr {
namespace {

using test::bytes;

TEST(ToUpper, MapsEachByteOnItsOwn) {
  const struct {
    Text in, out;
  } cases[] = {
      {"y", "Y"},
      {bytes({0, 0x79}), bytes({0, 0x59})},  // Alt+2: the scan code is upper-cased too
      {bytes({0x84}), bytes({0x8E})},        // ä
      {bytes({0x94, 0x81, 0x82}), bytes({0x99, 0x9A, 0x90})},
      {bytes({0xA4, 0x86, 0x87}), bytes({0xA5, 0x8F, 0x80})},
      {bytes({0xE1}), bytes({0xE1})},  // ß has no capital
      {"1", "1"},
      {"", ""},
      {"azAZ{`@", "AZAZ{`@"},
  };
  // The last case tests the edges: ` and { lie just outside a to z, and @ just before A.
  for (const auto& c : cases) EXPECT_EQ(to_upper(c.in), c.out) << "input " << c.in;
}

TEST(CountInSet, CountsBytesFoundAnywhereInTheSet) {
  const Text title_set = concat("YN", char_text(27));
  EXPECT_EQ(title_set, bytes({89, 78, 27}));
  const struct {
    Text text, set;
    int count;
  } cases[] = {
      {"Y", title_set, 1}, {"A", title_set, 0},
      {"", title_set, 0},  {"YY", "YN", 2},
      {"AY", "YN", 1},     {bytes({0, 0x50}), "RPSQ", 1},
      {"Y", "", 0},        {bytes({27}), title_set, 1},
  };
  // Repeats count, so "YY" gives 2, and the scan code 0x50 counts because it equals 'P'.
  for (const auto& c : cases) EXPECT_EQ(count_in_set(c.text, c.set), c.count) << c.text;
}

TEST(TextOperationErrors, OutOfRangeCodesAndOverlongTexts) {
  for (std::int16_t code : {std::int16_t{256}, std::int16_t{-1}, std::int16_t{-32768}}) {
    try {
      char_text(code);
      // Reached only when nothing was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << "char_text accepted " << code;
    } catch (const ProgramError& error) {
      EXPECT_EQ(error.code, kErrorOutOfRange);
    }
  }
  EXPECT_EQ(char_text(255), bytes({255}));
  EXPECT_EQ(char_text(0), bytes({0}));

  const Text half(kMaxTextBytes / 2, 'x');
  // The limit itself is allowed; one byte more is refused.
  EXPECT_EQ(concat(half, half).size(), kMaxTextBytes);
  try {
    concat(half, half + "x");
    ADD_FAILURE() << "concat went past the longest text";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.code, kErrorTextTooLong);
  }
}

}  // namespace
}  // namespace psr
