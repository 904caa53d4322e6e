#pragma once
// The window's font: the console font named on the command line, or the first of the
// system's that serves, read from its file and made into the text mode's glyphs.
#include <array>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "machine/text_mode/text_mode_font.hpp"

namespace psr {

// The console fonts tried when none is named, in order: a complete code page 437 font
// first (console-data's, then kbd's own), then the VGA font of console-setup, which lacks
// a few of the code page's pictures.
extern const std::array<const char*, 4> kDefaultFontPaths;

struct TextModeFontLoad {
  Result<TextModeFont> font;  // or why no font could be read
  std::string path;           // the file used, or the last one tried
};

// Reads the named font, or the first of the default ones that serves.
TextModeFontLoad load_text_mode_font(const std::optional<std::string>& named_path);

}  // namespace psr
