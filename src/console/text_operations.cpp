/*
 * Byte-level helpers for the key handling: the game upper-cases a key text, counts it against a
 * set of allowed keys, then compares it with single letters. Nothing is kept between calls, and a
 * refused value leaves as a ProgramError thrown by raise_error.
 */
#include "console/text_operations.hpp"

#include <array>
#include <utility>

#include "core/program_exit.hpp"

namespace psr {
namespace {

// Code page 437 letters whose capital the upper-casing knows, beside a-z.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 7> kAccentedCapitals = {{
    {0x84, 0x8E},  // ä Ä
    {0x94, 0x99},  // ö Ö
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0xA4, 0xA5},  // ñ Ñ
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
}};

std::uint8_t upper_byte(std::uint8_t byte) {
  // In code page 437, as in ASCII, a capital lies 32 below its small letter: 'a' is 97, 'A' is 65.
  if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - 32);
  for (const auto& [lower, upper] : kAccentedCapitals) {
    if (byte == lower) return upper;
  }
  return byte;
}

}  // namespace

Text to_upper(const Text& text) {
  Text result = text;
  for (char& c : result) c = static_cast<char>(upper_byte(static_cast<std::uint8_t>(c)));
  return result;
}

Text char_text(std::int16_t code) {
  if (code < 0 || code > 255) raise_error(kErrorOutOfRange, FailingCall::CharText);
  return Text(1, static_cast<char>(code));
}

// Repeats count each time, so "PP" against "PQ" gives 2. An empty text gives 0, which keeps a key
// loop asking.
std::int16_t count_in_set(const Text& text, const Text& set) {
  std::int16_t count = 0;
  for (char c : text) {
    if (set.find(c) != Text::npos) ++count;
  }
  return count;
}

Text concat(const Text& first, const Text& second) {
  // Checked before joining: 32750 bytes together still pass, 32751 raise the error.
  if (first.size() + second.size() > kMaxTextBytes)
    raise_error(kErrorTextTooLong, FailingCall::Concat);
  return first + second;
}

bool texts_equal(const Text& left, const Text& right) {
  return left == right;
}

}  // namespace psr
