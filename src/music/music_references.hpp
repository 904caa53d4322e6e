#pragma once
// MusicReferences: the texts and numbers that a tune can name by reference, "X" followed
// by a text reference (the text is read at that point) and "=" followed by a value
// reference (the value stands in place of a number). The caller registers them and builds
// the references into its tune; the game itself uses neither form.
//
// A reference is 5 bytes:
//   byte 0     kind: 1 integer, 2 real, 3 text (ReferenceKind)
//   bytes 1-4  id as register_* gave it, a little-endian unsigned 32-bit number
// A reference of an unknown id, or of a kind other than the one it is registered with,
// names nothing. Registered texts and values stay for the life of the references.
// Program's thread only.
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <variant>

#include "core/text.hpp"

namespace psr {

// The largest number a tune gives, written out in digits or through a value reference.
inline constexpr std::uint16_t kLargestNumber = 65535;

// Tune is a text, to be read by "X".
enum class ReferenceKind : std::uint8_t { Integer = 1, Real = 2, Tune = 3 };

class MusicReferences {
 public:
  static constexpr std::size_t kReferenceBytes = 5;

  std::uint32_t register_text(Text text);
  std::uint32_t register_integer(std::int64_t value);
  std::uint32_t register_real(double value);

  // The 5 bytes that name entry `id` as `kind`.
  static Text reference(ReferenceKind kind, std::uint32_t id);

  // The text a 5-byte reference names; nothing for anything but a registered text.
  std::optional<std::string_view> text_at(std::string_view reference) const;
  // The number a 5-byte value reference gives: its value rounded to the nearest integer
  // (halves to the even neighbour) when that lies in 0 to 65535; nothing otherwise, or
  // when it names no registered number.
  std::optional<std::uint16_t> number_at(std::string_view reference) const;

 private:
  using Entry = std::variant<std::int64_t, double, Text>;
  const Entry* entry_at(std::string_view reference) const;
  std::uint32_t add(Entry entry);

  // A deque, so that a text being read stays where it is when more are registered.
  std::deque<Entry> entries_;
};

}  // namespace psr
