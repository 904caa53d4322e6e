#pragma once
// Reading UTF-8, the one way every reader of outside text takes it (keys from a terminal
// or a window's layout, a console font's Unicode table). Only characters come out:
// overlong forms, surrogates, code points past U+10FFFF and stray bytes are none, so no
// reader can be given a code point a well-formed text would not hold.
//
// Pure; any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace psr {

// A character read a byte at a time, for readers that get their bytes in pieces.
class Utf8Character {
 public:
  // Begins a character at `lead`; false when no character of two bytes or more begins
  // with it (an ASCII byte, a continuation byte, C0, C1 or F5-FF).
  bool start(std::uint8_t lead);

  enum class Step : std::uint8_t {
    More,         // the byte was taken; more are to come
    Character,    // the byte ended a character: code_point()
    NoCharacter,  // the byte ended an encoding of no character
    Broken,       // not a continuation byte: it was not taken, and belongs to what follows
  };
  Step feed(std::uint8_t byte);
  char32_t code_point() const { return code_point_; }

 private:
  char32_t code_point_ = 0;
  char32_t minimum_ = 0;  // below this the encoding was overlong
  std::uint8_t remaining_ = 0;
};

// The character that begins at `at`, moving `at` past what was read: nothing when the
// bytes there are no character (one stray byte, or a sequence cut short, which ends before
// the byte that cut it).
std::optional<char32_t> read_utf8(std::span<const std::uint8_t> bytes, std::size_t& at);

// Every character of a text; what is no character is left out.
std::vector<char32_t> utf8_code_points(std::string_view utf8);

}  // namespace psr
