#pragma once
// The console font the page brings along (its file, uncompressed), made into the text
// mode's glyphs as the window makes them of the system's font.
#include <optional>
#include <string>

#include "machine/text_mode/text_mode_font.hpp"

namespace psr::web {

struct PageFont {
  std::optional<TextModeFont> font;
  std::string error;  // why the font cannot serve, when there is none
};

PageFont page_font();

}  // namespace psr::web
