/*
 * Tries console font files in order until one is read, parsed and made into glyphs, and returns it
 * with its path. A failure at any of the three steps moves on to the next path.
 */
#include "machine/window/font_loading.hpp"

#include <vector>

#include "machine/text_mode/psf_font.hpp"
#include "machine/window/font_file.hpp"

namespace psr {

const std::array<const char*, 4> kDefaultFontPaths = {
    "/usr/share/consolefonts/default8x16.psf.gz",
    "/usr/share/kbd/consolefonts/default8x16.psfu.gz",
    "/usr/share/kbd/consolefonts/default8x16.psf.gz",
    "/usr/share/consolefonts/Uni2-VGA16.psf.gz",
};

TextModeFontLoad load_text_mode_font(const std::optional<std::string>& named_path) {
  std::vector<std::string> paths;
  // A named font is the only one tried: the defaults never stand in for it.
  if (named_path) {
    paths.push_back(*named_path);
  } else {
    paths.assign(kDefaultFontPaths.begin(), kDefaultFontPaths.end());
  }
  TextModeFontLoad load{Result<TextModeFont>::failure("no font to try"), {}};
  for (const std::string& path : paths) {
    load.path = path;
    const Result<std::vector<std::uint8_t>> file = read_font_file(path);
    if (!file) {
      load.font = Result<TextModeFont>::failure(file.error());
      continue;
    }
    const Result<PsfFont> parsed = parse_psf(*file);
    if (!parsed) {
      load.font = Result<TextModeFont>::failure(parsed.error());
      continue;
    }
    load.font = text_mode_font(*parsed);
    if (load.font) return load;
  }
  // Nothing served: path and reason are those of the last file tried, the fourth default when none
  // was named.
  return load;
}

}  // namespace psr
