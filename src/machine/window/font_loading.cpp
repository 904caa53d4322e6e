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
  if (named_path) {
    paths.push_back(*named_path);
  } else {
    paths.assign(kDefaultFontPaths.begin(), kDefaultFontPaths.end());
  }
  TextModeFontLoad load;
  for (const std::string& path : paths) {
    load.path = path;
    FontFileRead file = read_font_file(path);
    if (!file.bytes) {
      load.error = file.error;
      continue;
    }
    PsfParse parsed = parse_psf(*file.bytes);
    if (!parsed.font) {
      load.error = parsed.error;
      continue;
    }
    TextModeFontBuild built = text_mode_font(*parsed.font);
    if (!built.font) {
      load.error = built.error;
      continue;
    }
    load.font = std::move(built.font);
    load.error.clear();
    return load;
  }
  return load;
}

}  // namespace psr
