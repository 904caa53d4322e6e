/*
 * Turns the page's font bytes into text mode glyphs, passing on the parser's error if they do not
 * parse.
 */
#include "machine/web/page_font.hpp"

#include <cstdint>
#include <span>
#include <string>

#include "machine/text_mode/psf_font.hpp"
#include "machine/web/page.hpp"

namespace psr::web {

Result<TextModeFont> page_font() {
  const std::string file = page::font_bytes();
  // A view into `file`, which must outlive the parse.
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  const Result<PsfFont> parsed = parse_psf(bytes);
  if (!parsed) return Result<TextModeFont>::failure(parsed.error());
  return text_mode_font(*parsed);
}

}  // namespace psr::web
