#pragma once
// What the renderer may rely on in a terminal, read from how the terminal names itself.
//
// Pure: given the values of TERM and COLORTERM (empty when unset), never the environment.
// A terminal is trusted only with what its name or its announcement vouches for; anything
// unknown gets the form every VT terminal shows correctly.
#include <string_view>

#include "machine/terminal/color_mode.hpp"

namespace psr {

struct TerminalCapabilities {
  ColorMode color_mode = ColorMode::Ansi16;
  // Whether erasing (EL, ED, ECH) paints the erased cells in the current background colour,
  // so that a run of blanks can be erased instead of written. Where it does not, erased
  // cells take the terminal's default background, which is no PC colour.
  bool erase_keeps_background = false;
  friend bool operator==(const TerminalCapabilities&, const TerminalCapabilities&) = default;
};

// 24-bit colour where COLORTERM announces it ("truecolor" or "24bit") and the terminal named
// by TERM carries it through, or where TERM itself names a direct-colour description
// ("*-direct"). Multiplexers that do not announce 24-bit colour themselves get 16 colours
// whatever COLORTERM says: COLORTERM was inherited from the terminal they run in, and GNU
// screen drops 24-bit colour codes altogether. The Linux console has 16 colours only.
ColorMode color_mode_for(std::string_view term, std::string_view colorterm);

// Terminals known to erase with the current background (xterm and the terminals that call
// themselves xterm, libvte, kitty, rxvt, st, alacritty, konsole, putty, the Linux console,
// tmux). GNU screen erases with the default background unless its user turned "bce" on, so
// TERM=screen* is not trusted with it; nor is any name not in the table.
bool erase_keeps_background_for(std::string_view term);

TerminalCapabilities capabilities_for(std::string_view term, std::string_view colorterm);

}  // namespace psr
