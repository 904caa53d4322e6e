#pragma once
// ColorMode: how a terminal is given the PC's colours.
namespace psr {

enum class ColorMode {
  Ansi16,     // 16-colour SGR, PC colours through the ANSI index order
  TrueColor,  // the exact PC shades as 24-bit colour
};

}  // namespace psr
