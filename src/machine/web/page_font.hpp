#pragma once
// The console font the page brings along (its file, uncompressed), made into the text
// mode's glyphs as the window makes them of the system's font.
#include "core/result.hpp"
#include "machine/text_mode/text_mode_font.hpp"

namespace psr::web {

Result<TextModeFont> page_font();

}  // namespace psr::web
