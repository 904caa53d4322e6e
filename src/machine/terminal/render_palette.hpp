#pragma once
// The PC text palette as SGR colour parameters.
//
// Colours 0-15 in PC order: black, blue, green, cyan, red, magenta, brown, light grey,
// then their bright forms. A background takes 0-7 only.
//
// | mode      | foreground                  | background  |
// |-----------|-----------------------------|-------------|
// | Ansi16    | 30 + i (0-7), 90 + i (8-15) | 40 + i      |
// | TrueColor | 38;2;r;g;b                  | 48;2;r;g;b  |
//
// i is the ANSI index of the colour (of its dark form for 8-15): the PC puts blue at 1 and
// red at 4, ANSI the other way round, so PC 0..7 are ANSI 0, 4, 2, 6, 1, 5, 3, 7. Bright is
// never drawn as bold.
#include <array>
#include <cstdint>
#include <string>

#include "machine/pc/palette.hpp"
#include "machine/terminal/color_mode.hpp"

namespace psr {

inline constexpr std::array<std::uint8_t, 8> kAnsiIndexOfPcColor = {0, 4, 2, 6, 1, 5, 3, 7};

// Append the parameters (no CSI, no final 'm') that select `color` (0-15) as foreground, or
// `color` (0-7) as background.
void append_foreground_parameters(std::string& out, ColorMode mode, int color);
void append_background_parameters(std::string& out, ColorMode mode, int color);

// Decimal digits of a non-negative number, as SGR and cursor parameters are written.
void append_decimal(std::string& out, int value);

}  // namespace psr
