#pragma once
// The few operations the game applies to key texts. Each returns a new text and leaves
// its arguments unchanged; a value it cannot accept raises error 5 or 15.
#include <cstdint>

#include "core/text.hpp"

namespace psr {

// Every byte on its own: a-z and the accented letters of code page 437 that have a
// capital (ä ö ü é ñ å ç) become upper case.
Text to_upper(const Text& text);
// The one-byte text of `code`, 0..255 (error 5 otherwise).
Text char_text(std::int16_t code);
// How many bytes of `text` occur anywhere in `set`.
std::int16_t count_in_set(const Text& text, const Text& set);
// `first` followed by `second` (error 15 beyond the longest text).
Text concat(const Text& first, const Text& second);
// Same length and the same bytes.
bool texts_equal(const Text& left, const Text& right);

}  // namespace psr
