/*
 * Stores texts and numbers in one growing list and turns the 5-byte references to them back into
 * values. An entry's id is its index in that list. Both lookups go through entry_at, which checks
 * length, id and kind, so a malformed reference yields nothing before any value is read.
 */
#include "music/music_references.hpp"

#include <cmath>
#include <utility>

namespace psr {
namespace {

// Halves go to the even neighbour, whatever rounding mode the floating-point unit is in.
std::optional<std::uint16_t> round_to_number(double value) {
  // The range is one wider at each end because rounding can still bring a value back: -0.5 becomes
  // 0.
  if (!(value >= -1.0 && value <= kLargestNumber + 1.0)) return std::nullopt;  // NaN too
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below;
  // A half moves up only from an odd floor: 2.5 gives 2, 3.5 gives 4, and 65535.5 gives 65536,
  // refused below.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded += 1.0;
  if (rounded < 0.0 || rounded > kLargestNumber) return std::nullopt;
  return static_cast<std::uint16_t>(rounded);
}

}  // namespace

std::uint32_t MusicReferences::add(Entry entry) {
  entries_.push_back(std::move(entry));
  return static_cast<std::uint32_t>(entries_.size() - 1);
}

std::uint32_t MusicReferences::register_text(Text text) {
  return add(std::move(text));
}
std::uint32_t MusicReferences::register_integer(std::int64_t value) {
  return add(value);
}
std::uint32_t MusicReferences::register_real(double value) {
  return add(value);
}

Text MusicReferences::reference(ReferenceKind kind, std::uint32_t id) {
  Text bytes(kReferenceBytes, '\0');
  bytes[0] = static_cast<char>(kind);
  // Low byte first: id 258 is written as 2, 1, 0, 0.
  for (std::size_t i = 0; i < 4; ++i) bytes[1 + i] = static_cast<char>((id >> (8 * i)) & 0xFFU);
  return bytes;
}

const MusicReferences::Entry* MusicReferences::entry_at(std::string_view reference) const {
  if (reference.size() != kReferenceBytes) return nullptr;
  std::uint32_t id = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Without the unsigned char step, a byte of 128 or more could sign-extend and set the higher
    // bits of the id.
    id |= static_cast<std::uint32_t>(static_cast<unsigned char>(reference[1 + i])) << (8 * i);
  }
  if (id >= entries_.size()) return nullptr;
  const Entry& entry = entries_[id];
  // Kinds are numbered as the alternatives of Entry, from 1.
  if (static_cast<unsigned char>(reference[0]) != entry.index() + 1) return nullptr;
  return &entry;
}

std::optional<std::string_view> MusicReferences::text_at(std::string_view reference) const {
  const Entry* entry = entry_at(reference);
  if (entry == nullptr) return std::nullopt;
  if (const Text* text = std::get_if<Text>(entry)) return std::string_view(*text);
  return std::nullopt;
}

std::optional<std::uint16_t> MusicReferences::number_at(std::string_view reference) const {
  const Entry* entry = entry_at(reference);
  if (entry == nullptr) return std::nullopt;
  if (const auto* integer = std::get_if<std::int64_t>(entry)) {
    // Checked before narrowing, since 65536 would otherwise wrap to 0.
    if (*integer < 0 || *integer > kLargestNumber) return std::nullopt;
    return static_cast<std::uint16_t>(*integer);
  }
  if (const auto* real = std::get_if<double>(entry)) return round_to_number(*real);
  return std::nullopt;
}

}  // namespace psr
