#include "machine/web/page_font.hpp"

#include <cstdint>
#include <span>

#include "machine/text_mode/psf_font.hpp"
#include "machine/web/page.hpp"

namespace psr::web {

PageFont page_font() {
  const std::string file = page::font_bytes();
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  PsfParse parsed = parse_psf(bytes);
  if (!parsed.font) return {std::nullopt, parsed.error};
  TextModeFontBuild built = text_mode_font(*parsed.font);
  return {std::move(built.font), built.error};
}

}  // namespace psr::web
