#pragma once
// The colour adapter's 16 colours in PC order: black, blue, green, cyan, red, magenta,
// brown, light grey, then their bright forms. Every machine draws them from here: the
// terminal as 24-bit colour where it announces it, the window as pixels.
#include <array>
#include <cstdint>

namespace psr {

struct RgbShade {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// The colour adapter's shades: 0xAA for a component that is on, 0x55 added for the bright
// forms; brown is dark yellow with its green component halved.
inline constexpr std::array<RgbShade, 16> kPcShades = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

}  // namespace psr
