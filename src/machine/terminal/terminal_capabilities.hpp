#pragma once
// What the renderer may rely on in a terminal, read from how the terminal names itself.
//
// Pure: given the values of TERM and COLORTERM (empty when unset), never the environment.
// A terminal is trusted only with what its name or its announcement vouches for; anything
// unknown gets the form every VT terminal shows correctly.
#include <string_view>

#include "machine/terminal/color_mode.hpp"
#include "machine/terminal/terminal_modes.hpp"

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

// How xterm's Esc-prefixed Alt is asked of the terminal outside a multiplexer: through tmux
// for TERM=tmux*, and for screen* where tmux says it runs (TMUX set, `in_tmux`) and GNU
// screen does not (STY, `in_screen`), since tmux calls itself screen unless told
// otherwise; through GNU screen for any other screen*, which passes the string's content
// on raw, so that tmux's form would show there as text. Nothing for any other terminal.
const OpenClose* alt_sends_escape_through_multiplexer(std::string_view term, bool in_tmux,
                                                      bool in_screen);

}  // namespace psr
