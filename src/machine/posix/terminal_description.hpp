#pragma once
// How the environment describes the user's terminal: TERM and COLORTERM for what it can
// show and how it sends its keys, the locale's character set (LC_CTYPE) for the bytes of
// its glyphs and of the characters typed. The one place that
// knows the locale and iconv.
#include <optional>
#include <string>
#include <string_view>

#include "machine/terminal/key_decoder.hpp"
#include "machine/terminal/render_glyphs.hpp"
#include "machine/terminal/terminal_capabilities.hpp"

namespace psr::posix {

struct TerminalDescription {
  TerminalCapabilities capabilities;
  keys::TerminalKeys keys;
  // Where the terminal is a multiplexer: how Esc-prefixed Alt is asked of the one outside.
  const OpenClose* alt_through_multiplexer;
  std::string character_set;  // as the locale names it: "UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"
  GlyphTable glyphs;
  // What the keyboard's bytes from 0x80 on are: nothing for UTF-8, else the 8-bit set's
  // characters.
  std::optional<KeyDecoder::EightBitCharacters> typed_characters;
};

// The characters a terminal in an 8-bit `character_set` types as single bytes; nothing for
// UTF-8, for ASCII and for a set iconv does not know (such bytes are then read as UTF-8).
std::optional<KeyDecoder::EightBitCharacters> typed_characters_for(
    const std::string& character_set);

// Takes LC_CTYPE from the environment (setlocale), then reads the rest; call once, at start.
TerminalDescription describe_terminal();

// TERM, the terminal's name for itself, as the environment gives it; nothing when unset.
std::optional<std::string_view> terminal_name();

// Whether `character_set` names UTF-8, however spelt.
bool is_utf8(std::string_view character_set);

// The glyph table for a character set: UTF-8 itself, any other set through iconv; a set that
// iconv does not know gets the ASCII stand-ins only.
GlyphTable glyph_table_for(const std::string& character_set);

}  // namespace psr::posix
