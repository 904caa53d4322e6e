// What the renderer trusts a terminal with, from TERM and COLORTERM.
#include "machine/terminal/terminal_capabilities.hpp"

#include <gtest/gtest.h>

namespace psr {
namespace {

TEST(TerminalCapabilities, FromTermAndColorterm) {
  constexpr ColorMode k16 = ColorMode::Ansi16;
  constexpr ColorMode k24 = ColorMode::TrueColor;
  struct Case {
    const char* term;
    const char* colorterm;
    ColorMode mode;
    bool erase_keeps_background;
  };
  const Case cases[] = {
      {"xterm-256color", "", k16, true},
      {"xterm-256color", "truecolor", k24, true},
      {"xterm-256color", "24bit", k24, true},
      {"xterm-256color", "yes", k16, true},
      {"xterm", "TRUECOLOR", k16, true},  // the value is exact, as terminals set it
      {"xterm-kitty", "truecolor", k24, true},
      {"xterm-direct", "", k24, true},  // the description itself is 24-bit
      {"vte-256color", "truecolor", k24, true},
      {"rxvt-unicode-256color", "", k16, true},
      {"st-256color", "truecolor", k24, true},
      {"alacritty", "truecolor", k24, true},
      {"linux", "truecolor", k16, true},
      // Multiplexers pass on COLORTERM from the terminal they run in, not their own ability.
      {"screen", "truecolor", k16, false},
      {"screen-256color", "24bit", k16, false},
      {"screen.xterm-256color", "truecolor", k16, false},
      {"tmux-256color", "truecolor", k16, true},
      {"tmux", "", k16, true},
      {"tmux-direct", "", k24, true},
      // Names not known to erase with the background get every cell written.
      {"vt100", "", k16, false},
      {"vt220", "truecolor", k24, false},
      {"ansi", "", k16, false},
      {"", "", k16, false},
      {"xtermish", "", k16, false},
      {"stterm", "", k16, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capabilities_for(c.term, c.colorterm),
              (TerminalCapabilities{c.mode, c.erase_keeps_background}))
        << "TERM=" << c.term << " COLORTERM=" << c.colorterm;
  }
}

// Esc-prefixed Alt is asked of the terminal outside a multiplexer through that
// multiplexer's own way of passing a string on; elsewhere there is nothing outside.
TEST(TerminalCapabilities, AltIsAskedThroughTheMultiplexerTermNames) {
  const OpenClose* screen = &kAltSendsEscapeThroughScreen;
  const OpenClose* tmux = &kAltSendsEscapeThroughTmux;
  const struct {
    const char* term;
    bool in_tmux, in_screen;
    const OpenClose* through;
  } cases[] = {
      {"screen", false, true, screen},
      {"screen-256color", false, false, screen},
      {"screen.rxvt", false, true, screen},
      {"tmux-256color", false, false, tmux},
      {"tmux", true, false, tmux},
      {"screen", true, false, tmux},  // tmux's own default TERM
      {"screen-256color", true, false, tmux},
      // One inside the other: GNU screen's form, which tmux drops, rather than tmux's,
      // which GNU screen would show.
      {"screen", true, true, screen},
      {"xterm-256color", true, false, nullptr},
      {"screensaver", false, false, nullptr},
      {"", false, false, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(alt_sends_escape_through_multiplexer(c.term, c.in_tmux, c.in_screen), c.through)
        << c.term << (c.in_tmux ? " in tmux" : "") << (c.in_screen ? " in screen" : "");
  }
}

}  // namespace
}  // namespace psr
