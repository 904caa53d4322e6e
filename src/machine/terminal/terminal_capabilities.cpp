/*
 * Turns the terminal's name and colour announcement into what the renderer may use, by comparing
 * strings alone. Names are matched by family, and one that matches nothing gets the cautious
 * answer: 16 colours unless COLORTERM announces more, no erasing with background, no Alt request.
 */
#include "machine/terminal/terminal_capabilities.hpp"

namespace psr {
namespace {

// Whether `term` is `family` or a variant of it ("xterm", "xterm-256color").
bool of_family(std::string_view term, std::string_view family) {
  // The size is compared first, so the index is read only in a longer name: "st-256color" is of
  // family "st", "sterm" is not.
  return term.starts_with(family) &&
         (term.size() == family.size() || term[family.size()] == '-' || term[family.size()] == '.');
}

bool multiplexer(std::string_view term) {
  return of_family(term, "screen") || of_family(term, "tmux");
}

}  // namespace

ColorMode color_mode_for(std::string_view term, std::string_view colorterm) {
  // Tested before the multiplexers, so "tmux-direct" gets 24-bit colour although "tmux-256color"
  // gets 16.
  if (term.ends_with("-direct")) return ColorMode::TrueColor;
  if (multiplexer(term) || of_family(term, "linux")) return ColorMode::Ansi16;
  return colorterm == "truecolor" || colorterm == "24bit" ? ColorMode::TrueColor
                                                          : ColorMode::Ansi16;
}

bool erase_keeps_background_for(std::string_view term) {
  constexpr std::string_view kErasingWithBackground[] = {
      "xterm",     "vte",     "gnome", "kitty", "rxvt", "st",
      "alacritty", "konsole", "putty", "linux", "tmux",
  };
  for (std::string_view family : kErasingWithBackground) {
    if (of_family(term, family)) return true;
  }
  return false;
}

const OpenClose* alt_sends_escape_through_multiplexer(std::string_view term, bool in_tmux,
                                                      bool in_screen) {
  if (of_family(term, "tmux")) return &kAltSendsEscapeThroughTmux;
  if (!of_family(term, "screen")) return nullptr;
  // With both flags set, or neither, GNU screen's form is chosen.
  return in_tmux && !in_screen ? &kAltSendsEscapeThroughTmux : &kAltSendsEscapeThroughScreen;
}

TerminalCapabilities capabilities_for(std::string_view term, std::string_view colorterm) {
  return {color_mode_for(term, colorterm), erase_keeps_background_for(term)};
}

}  // namespace psr
