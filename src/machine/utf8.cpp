/*
 * Decodes UTF-8 through one small state machine. A caller gives start() the lead byte, then feed()
 * one byte at a time until it answers something other than More; read_utf8 does this over a span,
 * and utf8_code_points repeats it over a text.
 */
#include "machine/utf8.hpp"

namespace psr {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;

bool is_character(char32_t code_point) {
  return code_point <= kLastCodePoint &&
         (code_point < kFirstSurrogate || code_point > kLastSurrogate);
}

}  // namespace

bool Utf8Character::start(std::uint8_t lead) {
  // C0 and C1 can only begin overlong forms, F5 and above only code points past U+10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return false;
  // E2 leaves 2 bytes to come, a minimum of 0x800 and the payload 2; feeding 82 and AC then gives
  // 0x20AC.
  remaining_ = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  minimum_ = lead < 0xE0 ? 0x80 : lead < 0xF0 ? 0x800 : 0x10000;
  code_point_ = lead & (lead < 0xE0 ? 0x1Fu : lead < 0xF0 ? 0x0Fu : 0x07u);
  return true;
}

Utf8Character::Step Utf8Character::feed(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) return Step::Broken;
  code_point_ = code_point_ << 6 | (byte & 0x3Fu);
  if (--remaining_ > 0) return Step::More;
  // Judged only once complete: E0 80 80 decodes to 0, below its minimum of 0x800.
  return code_point_ >= minimum_ && is_character(code_point_) ? Step::Character : Step::NoCharacter;
}

std::optional<char32_t> read_utf8(std::span<const std::uint8_t> bytes, std::size_t& at) {
  const std::uint8_t lead = bytes[at++];
  if (lead < 0x80) return lead;
  Utf8Character character;
  if (!character.start(lead)) return std::nullopt;
  while (at < bytes.size()) {
    switch (character.feed(bytes[at])) {
      case Utf8Character::Step::More:
        ++at;
        break;
      case Utf8Character::Step::Character:
        ++at;
        return character.code_point();
      case Utf8Character::Step::NoCharacter:
        ++at;
        return std::nullopt;
      // The offending byte stays unread, as it may begin the next character.
      case Utf8Character::Step::Broken:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::vector<char32_t> utf8_code_points(std::string_view utf8) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(utf8.data()),
                                            utf8.size());
  std::vector<char32_t> result;
  // No step here: read_utf8 consumes at least the lead byte.
  for (std::size_t at = 0; at < bytes.size();) {
    if (const std::optional<char32_t> code_point = read_utf8(bytes, at)) {
      result.push_back(*code_point);
    }
  }
  return result;
}

}  // namespace psr
