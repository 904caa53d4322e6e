#include "machine/posix/terminal_description.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>

namespace psr::posix {
namespace {

std::string_view environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// One converter from UTF-32 for the whole table, closed when the table is built.
class Iconv {
 public:
  explicit Iconv(const std::string& to) : handle_(iconv_open(to.c_str(), "UTF-32LE")) {}
  ~Iconv() {
    if (valid()) iconv_close(handle_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Nothing when the set lacks the character (iconv fails rather than transliterate).
  std::optional<std::string> convert(char32_t code_point) {
    char in[4];
    for (int k = 0; k < 4; ++k) in[k] = static_cast<char>((code_point >> (8 * k)) & 0xFF);
    char out[16];
    char* in_at = in;
    char* out_at = out;
    std::size_t in_left = sizeof in;
    std::size_t out_left = sizeof out;
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // initial shift state
    if (iconv(handle_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    // A stateful set would need its shift sequence back; its escapes are refused later.
    if (iconv(handle_, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(out_at - out));
  }

 private:
  iconv_t handle_;
};

}  // namespace

bool is_utf8(std::string_view character_set) {
  std::string folded;
  for (char c : character_set) {
    if (c != '-' && c != '_')
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded == "utf8";
}

GlyphTable glyph_table_for(const std::string& character_set) {
  if (is_utf8(character_set)) return GlyphTable::utf8();
  Iconv converter(character_set);
  return GlyphTable::for_character_set([&](char32_t code_point) -> std::optional<std::string> {
    if (!converter.valid()) return std::nullopt;
    return converter.convert(code_point);
  });
}

std::optional<KeyDecoder::EightBitCharacters> typed_characters_for(
    const std::string& character_set) {
  if (is_utf8(character_set)) return std::nullopt;
  const iconv_t to_utf32 = iconv_open("UTF-32LE", character_set.c_str());
  if (to_utf32 == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  KeyDecoder::EightBitCharacters characters{};
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* in_at = &in;
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    iconv(to_utf32, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to_utf32, &in_at, &in_left, &out_at, &out_left) != 0 || out_left != 0) continue;
    const char32_t code_point =
        char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 | char32_t{out[3]} << 24;
    // The set's control bytes are no characters to type.
    if (code_point >= 0xA0) characters[byte - 0x80] = code_point;
  }
  iconv_close(to_utf32);
  // A set with nothing above ASCII (the C locale's) is more often a UTF-8 terminal whose
  // locale was left unset: its keys are read as UTF-8.
  if (std::all_of(characters.begin(), characters.end(), [](char32_t c) { return c == 0; })) {
    return std::nullopt;
  }
  return characters;
}

TerminalDescription describe_terminal() {
  std::setlocale(LC_CTYPE, "");
  std::string character_set = nl_langinfo(CODESET);
  GlyphTable glyphs = glyph_table_for(character_set);
  std::optional<KeyDecoder::EightBitCharacters> typed = typed_characters_for(character_set);
  const std::string_view term = terminal_name().value_or("");
  // tmux and GNU screen name themselves to what runs in them in TMUX and STY as well.
  const OpenClose* alt_through = alt_sends_escape_through_multiplexer(
      term, !environment_value("TMUX").empty(), !environment_value("STY").empty());
  return {capabilities_for(term, environment_value("COLORTERM")),
          keys::terminal_keys(term),
          alt_through,
          std::move(character_set),
          glyphs,
          typed};
}

std::optional<std::string_view> terminal_name() {
  const char* value = std::getenv("TERM");
  if (value == nullptr) return std::nullopt;
  return value;
}

}  // namespace psr::posix
