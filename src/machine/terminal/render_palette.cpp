/*
 * Appends SGR colour parameters to a caller's string, masking the colour into range first, then
 * writing either an RGB triple or a base number plus the ANSI index.
 */
#include "machine/terminal/render_palette.hpp"

namespace psr {
namespace {

void append_rgb(std::string& out, std::string_view selector, RgbShade shade) {
  out += selector;
  append_decimal(out, shade.red);
  out += ';';
  append_decimal(out, shade.green);
  out += ';';
  append_decimal(out, shade.blue);
}

}  // namespace

void append_decimal(std::string& out, int value) {
  char digits[10];
  int count = 0;
  // Digits come out lowest first and are then appended backwards; testing after the first pass
  // makes 0 print as "0".
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 10);
  while (count > 0) out += digits[--count];
}

void append_foreground_parameters(std::string& out, ColorMode mode, int color) {
  const auto index = static_cast<std::size_t>(color & 15);
  if (mode == ColorMode::TrueColor) {
    append_rgb(out, "38;2;", kPcShades[index]);
    return;
  }
  // Colour 12 takes base 90 and, through 12 & 7 = 4, ANSI index 1: 91.
  const int base = index < 8 ? 30 : 90;
  append_decimal(out, base + kAnsiIndexOfPcColor[index & 7]);
}

void append_background_parameters(std::string& out, ColorMode mode, int color) {
  // The mask drops the bright bit, so 12 selects the same background as 4.
  const auto index = static_cast<std::size_t>(color & 7);
  if (mode == ColorMode::TrueColor) {
    append_rgb(out, "48;2;", kPcShades[index]);
    return;
  }
  append_decimal(out, 40 + kAnsiIndexOfPcColor[index]);
}

}  // namespace psr
