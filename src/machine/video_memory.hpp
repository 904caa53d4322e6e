#pragma once
// The display's memory: 80 x 25 cells of (character, attribute) and the hardware cursor,
// as the PC colour text mode holds them. The text screen writes it; the machine shows it
// whenever the program waits. Positions here are 0-based.
//
#include <array>
#include <cstdint>

namespace psr {

// The attribute byte, read and written only through these:
//
//   bits 0-3  foreground colour 0-15
//   bits 4-6  background colour 0-7
//   bit 7     blink
constexpr int foreground_of(std::uint8_t attribute) {
  return attribute & 0x0F;
}
constexpr int background_of(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}
constexpr bool blinks(std::uint8_t attribute) {
  return (attribute & 0x80) != 0;
}
// `attribute` with a new foreground (0-15) and blink.
constexpr std::uint8_t with_foreground(std::uint8_t attribute, int color, bool blink) {
  return static_cast<std::uint8_t>((attribute & 0x70) | (color & 0x0F) | (blink ? 0x80 : 0));
}
// `attribute` with a new background (0-7).
constexpr std::uint8_t with_background(std::uint8_t attribute, int color) {
  return static_cast<std::uint8_t>((attribute & 0x8F) | ((color & 0x07) << 4));
}

struct ScreenCell {
  std::uint8_t character = 32;
  std::uint8_t attribute = 7;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

struct VideoMemory {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  std::array<ScreenCell, kColumns * kRows> cells{};
  int cursor_row = 0;     // 0..kRows-1
  int cursor_column = 0;  // 0..kColumns-1
  bool cursor_visible = false;

  ScreenCell& at(int row, int column) {
    return cells[static_cast<std::size_t>(row * kColumns + column)];
  }
  const ScreenCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row * kColumns + column)];
  }
  friend bool operator==(const VideoMemory&, const VideoMemory&) = default;
};

}  // namespace psr
