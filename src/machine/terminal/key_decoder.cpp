#include "machine/terminal/key_decoder.hpp"

#include <algorithm>

#include "machine/pc/cp437.hpp"
#include "machine/terminal/terminal_answers.hpp"

// The byte stream is read by the grammar of terminal control sequences: after CSI (ESC [)
// or SS3 (ESC O) come parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F and one
// final byte 0x40-0x7E. Every sequence is consumed whole by that grammar and only then
// looked up, so an unknown one is dropped whole. A byte outside the grammar (a control
// byte, DEL, a byte of 0x80 and above) ends the sequence it interrupts unread, and is
// then read afresh. The tables of what each sequence means live in key_table.cpp.
//
// Control strings (OSC ESC ], DCS ESC P, SOS ESC X, PM ESC ^, APC ESC _, or their 8-bit
// forms) run to BEL or ST (ESC \, or 0x9C after an 8-bit introducer); an ESC that starts
// anything else cuts one short. Their bytes are only counted, never kept.

namespace psr {
namespace {

using keys::held;
using keys::kAlt;
using keys::kCapsLock;
using keys::kCtrl;
using keys::kShift;
using keys::Modifiers;
using keys::PcKey;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kC1StringTerminator = 0x9C;
constexpr KeyEvent kNoCode = KeyEvent::press_only();  // a press the PC has no code for
constexpr std::uint32_t kMaxNumber = 99'999'999;      // numbers saturate here; none is this big
constexpr std::uint32_t kKittyModifierMax = 256;      // 1 + all eight modifier bits

bool is_parameter_byte(std::uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate_byte(std::uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_final_byte(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
bool is_private_use(std::uint32_t code) {
  return code >= 0xE000 && code <= 0xF8FF;
}
// The byte after ESC that opens OSC, DCS, SOS, PM or APC.
bool is_string_introducer(std::uint8_t b) {
  return b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_';
}
bool is_c1_string_introducer(std::uint8_t b) {
  return b == 0x9D || b == 0x90 || b == 0x98 || b == 0x9E || b == 0x9F;
}

KeyEvent character(char32_t code_point) {
  const std::optional<std::uint8_t> byte = unicode_to_cp437(code_point);
  if (!byte) return kNoCode;  // a character code page 437 lacks: €, Cyrillic, ...
  return KeyEvent::character(*byte);
}

// Alt with a printable ASCII character, as an Esc prefix sends it.
KeyEvent alt_with(std::uint8_t character) {
  const auto codes = keys::typewriter_codes(character);
  return codes ? codes->alt : kNoCode;  // a character with no key of its own on the PC
}

// The modifier bits of an xterm / kitty modifier parameter (1 + bits; absent means 1) and
// whether its event type (kitty's sub-parameter: 1 press, 2 repeat, 3 release) is a press.
struct ModifierField {
  Modifiers mods = 0;
  bool press = true;
};
std::optional<ModifierField> modifier_field(std::uint32_t value, std::uint32_t event_type) {
  if (value > kKittyModifierMax || event_type > 3) return std::nullopt;
  const std::uint32_t bits = value == 0 ? 0 : value - 1;
  return ModifierField{static_cast<Modifiers>(bits & (kShift | kAlt | kCtrl | kCapsLock)),
                       event_type != 3};
}

}  // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, std::int64_t now_ns,
                      std::vector<DecodedInput>& out) {
  if (bytes.empty()) return;
  feed_ns_ = now_ns;
  for (const std::uint8_t byte : bytes) step(byte, out);
  last_byte_ns_ = now_ns;
}

std::optional<std::int64_t> KeyDecoder::deadline_ns() const {
  if (state_ == State::Ground) return std::nullopt;
  return last_byte_ns_ + kEscTimeoutNs;
}

std::optional<std::int64_t> KeyDecoder::pending_since_ns() const {
  if (state_ == State::Ground) return std::nullopt;
  return key_start_ns_;
}

void KeyDecoder::expire(std::vector<DecodedInput>& out) {
  switch (state_) {
    case State::Escape:
      emit(keys::pc_code(PcKey::Escape, 0), out);
      break;
    case State::EscapeEscape:
      emit(keys::pc_code(PcKey::Escape, kAlt), out);
      break;
    case State::Introducer:
      resolve_introducer(out);
      break;
    case State::ControlString:
      resolve_empty_string(out);
      break;
    case State::Ground:
    case State::Body:
    case State::LinuxFunctionKey:
    case State::Utf8:
    case State::ControlStringEsc:
      break;  // an incomplete sequence, character or string: dropped
  }
  state_ = State::Ground;
}

void KeyDecoder::step(std::uint8_t byte, std::vector<DecodedInput>& out) {
  if (consume(byte, out)) return;
  // The byte ended what was pending without belonging to it; in Ground every byte is taken.
  state_ = State::Ground;
  consume(byte, out);
}

// Takes one byte; false when the byte does not belong to what is pending, which has then been
// resolved, and must be read again from Ground.
bool KeyDecoder::consume(std::uint8_t byte, std::vector<DecodedInput>& out) {
  switch (state_) {
    case State::Ground:
      key_start_ns_ = feed_ns_;  // every key begins here
      if (byte == kEsc) {
        state_ = State::Escape;
      } else if (byte < 0x20 || byte == 0x7F) {
        emit(keys::control_byte_codes(byte).alone, out);
      } else if (byte < 0x80) {
        emit(character(byte), out);
      } else if (eight_bit_ && (*eight_bit_)[byte - 0x80u] != 0) {
        emit(character((*eight_bit_)[byte - 0x80u]), out);
      } else if (is_c1_string_introducer(byte)) {
        start_control_string(byte);
      } else if (!eight_bit_) {
        start_utf8(byte, false);  // a byte that starts no character is dropped
      }
      return true;

    case State::Escape:
      if (byte == '[' || byte == 'O') {
        start_sequence(byte == 'O', false);
      } else if (is_string_introducer(byte)) {
        start_control_string(byte);
      } else if (byte == kEsc) {
        state_ = State::EscapeEscape;
      } else if (byte >= 0x80) {
        // Alt with a character beyond ASCII, which the PC has no code for. The character
        // is read whole (a byte that starts none is dropped with the Esc).
        state_ = State::Ground;
        if (eight_bit_) {
          if ((*eight_bit_)[byte - 0x80u] != 0) emit(kNoCode, out);
        } else {
          start_utf8(byte, true);
        }
      } else {
        state_ = State::Ground;
        emit(
            byte < 0x20 || byte == 0x7F ? keys::control_byte_codes(byte).after_esc : alt_with(byte),
            out);
      }
      return true;

    case State::EscapeEscape:
      if (byte == '[' || byte == 'O') {
        start_sequence(byte == 'O', true);
        return true;
      }
      if (is_string_introducer(byte)) {
        // No Alt prefix comes before a string: the first Esc was typed.
        emit(keys::pc_code(PcKey::Escape, 0), out);
        start_control_string(byte);
        return true;
      }
      emit(keys::pc_code(PcKey::Escape, kAlt), out);
      return false;

    case State::Introducer:
      if (is_parameter_byte(byte)) {
        state_ = State::Body;
        add_parameter_byte(byte);
        return true;
      }
      if (is_final_byte(byte)) {
        state_ = State::Ground;
        if (!ss3_ && byte == '[') {
          state_ = State::LinuxFunctionKey;
        } else {
          dispatch_sequence(byte, out);
        }
        return true;
      }
      // Nothing of a sequence followed ESC [ or ESC O: it was Alt+[ or Alt+O.
      resolve_introducer(out);
      return false;

    case State::Body:
      if (is_parameter_byte(byte)) {
        add_parameter_byte(byte);
        return true;
      }
      if (byte == '$' && !ss3_ && private_marker_ == 0 && !has_intermediate_ &&
          parameters_.field_count == 1 && parameters_.value_counts[0] == 1) {
        // rxvt ends its Shift+key sequences with $ (CSI 2 $ is Shift+Insert), a byte the
        // grammar counts as intermediate; after one plain number nothing else uses it.
        state_ = State::Ground;
        dispatch_sequence(byte, out);
        return true;
      }
      if (is_intermediate_byte(byte)) {
        has_intermediate_ = true;
        intermediate_ = byte;
        return true;
      }
      if (is_final_byte(byte)) {
        state_ = State::Ground;
        dispatch_sequence(byte, out);
        return true;
      }
      return false;  // the sequence is cut short: dropped

    case State::LinuxFunctionKey:
      if (!is_final_byte(byte)) return false;
      state_ = State::Ground;
      if (const auto key =
              keys::letter_key(keys::Introducer::LinuxConsole, static_cast<char>(byte))) {
        emit(keys::pc_code(key->key, alt_prefix_ ? kAlt : 0), out);
      }
      return true;

    case State::Utf8:
      switch (utf8_.feed(byte)) {
        case Utf8Character::Step::More:
          return true;
        case Utf8Character::Step::Broken:
          return false;  // what was read so far is dropped
        case Utf8Character::Step::NoCharacter:
          state_ = State::Ground;
          return true;  // no key
        case Utf8Character::Step::Character:
          state_ = State::Ground;
          emit(utf8_after_esc_ ? kNoCode : character(utf8_.code_point()), out);
          return true;
      }
      return true;

    case State::ControlString:
      if (byte == kBel || (string_introducer_ >= 0x80 && byte == kC1StringTerminator)) {
        state_ = State::Ground;
      } else if (byte == kEsc) {
        state_ = State::ControlStringEsc;
      } else if (string_bytes_ == kMaxControlStringBytes) {
        return false;  // no terminator in sight: taken for broken
      } else {
        ++string_bytes_;
      }
      return true;

    case State::ControlStringEsc:
      if (byte == '\\') {
        state_ = State::Ground;
        return true;
      }
      // The ESC starts something else, which cut the string short.
      resolve_empty_string(out);
      key_start_ns_ = feed_ns_;
      state_ = State::Escape;
      return consume(byte, out);
  }
  return true;
}

void KeyDecoder::start_utf8(std::uint8_t lead_byte, bool after_esc) {
  if (!utf8_.start(lead_byte)) return;
  state_ = State::Utf8;
  utf8_after_esc_ = after_esc;
}

void KeyDecoder::start_sequence(bool is_ss3, bool alt_prefix) {
  state_ = State::Introducer;
  ss3_ = is_ss3;
  alt_prefix_ = alt_prefix;
  private_marker_ = 0;
  has_intermediate_ = false;
  intermediate_ = 0;
  malformed_ = false;
  parameters_ = Parameters{};
}

void KeyDecoder::start_control_string(std::uint8_t introducer) {
  state_ = State::ControlString;
  string_introducer_ = introducer;
  string_bytes_ = 0;
}

void KeyDecoder::add_parameter_byte(std::uint8_t byte) {
  Parameters& p = parameters_;
  if (has_intermediate_) {
    malformed_ = true;  // parameters after intermediates
    return;
  }
  if (byte >= '<' && byte <= '?') {
    if (p.field_count == 0 && private_marker_ == 0) {
      private_marker_ = byte;
    } else {
      malformed_ = true;  // a private marker anywhere but first
    }
    return;
  }
  if (p.field_count == 0) {
    p.field_count = 1;
    p.value_counts[0] = 1;
  }
  if (p.overflow) return;
  const std::size_t field = p.field_count - 1u;
  if (byte == ';') {
    if (p.field_count == Parameters::kMaxFields) {
      p.overflow = true;
    } else {
      p.value_counts[p.field_count++] = 1;
    }
  } else if (byte == ':') {
    if (p.value_counts[field] == Parameters::kMaxValues) {
      p.overflow = true;
    } else {
      ++p.value_counts[field];
    }
  } else {
    std::uint32_t& value = p.values[field][p.value_counts[field] - 1u];
    value = std::min(value * 10 + (byte - std::uint32_t{'0'}), kMaxNumber);
  }
}

void KeyDecoder::dispatch_sequence(std::uint8_t final_byte, std::vector<DecodedInput>& out) {
  if (malformed_) return;
  if (!ss3_) {
    std::array<std::uint32_t, Parameters::kMaxFields> numbers{};
    bool sub_parameters = false;
    for (std::size_t field = 0; field < parameters_.field_count; ++field) {
      numbers[field] = parameters_.value(field);
      sub_parameters = sub_parameters || parameters_.value_counts[field] > 1;
    }
    const ControlSequence sequence{private_marker_, intermediate_, final_byte,
                                   std::span(numbers.data(), parameters_.field_count),
                                   sub_parameters};
    if (const auto answer = terminal_answer(sequence, cursor_position_awaited_)) {
      if (alt_prefix_) emit(keys::pc_code(PcKey::Escape, 0), out);  // Esc typed just before
      if (answer->kind == DecodedInput::Kind::CursorPosition) cursor_position_awaited_ = false;
      out.push_back(*answer);
      return;
    }
  }
  if (has_intermediate_ || private_marker_ != 0 || parameters_.overflow) return;
  dispatch_keys(final_byte, out);
}

// A key sequence without private marker or intermediates, its parameters read whole.
void KeyDecoder::dispatch_keys(std::uint8_t final_byte, std::vector<DecodedInput>& out) {
  const Parameters& p = parameters_;
  const Modifiers alt_prefix = alt_prefix_ ? kAlt : 0;
  const char final_char = static_cast<char>(final_byte);

  // The modifier field at `field` (value, then event type); nothing when it is invalid.
  const auto modifiers_at = [&](std::size_t field) -> std::optional<ModifierField> {
    if (field < p.field_count && p.value_counts[field] > 2) return std::nullopt;
    auto result = modifier_field(p.value(field, 0), p.value(field, 1));
    if (result) result->mods |= alt_prefix;
    return result;
  };
  const auto legacy = [&](const keys::LegacyKey& key, std::size_t modifier_field_index) {
    const std::optional<ModifierField> field = modifiers_at(modifier_field_index);
    if (!field || !field->press) return;
    emit(keys::pc_code(key.key, static_cast<Modifiers>(field->mods | key.implied)), out);
  };

  if (ss3_) {
    // SS3 letter; when modified, ESC O 1 ; m letter or the older ESC O m letter.
    const auto key = keys::letter_key(keys::Introducer::Ss3, final_char);
    if (!key || p.field_count > 2 || p.value_counts[0] > 1) return;
    if (p.field_count == 2 && p.value(0) > 1) return;
    legacy(*key, p.field_count == 2 ? 1 : 0);
    return;
  }

  if (final_byte == 'u') {
    // kitty: CSI key[:shifted[:base layout]] [; mods[:event]] [; text code points] u.
    if (p.field_count > 3 || p.value_counts[0] > 3) return;
    const std::optional<ModifierField> field = modifiers_at(1);
    if (!field) return;
    if (!field->press) {
      // Alt let go ends a character typed by its number on the keypad.
      if (keys::kitty_alt_key(p.value(0, 0))) {
        if (const std::optional<KeyEvent> typed = alt_keypad_.alt_released()) emit(*typed, out);
      }
      return;
    }
    // Absent text (an empty field) reads as zeros.
    std::span<const std::uint32_t> text(p.values[2].data(),
                                        p.field_count == 3 ? p.value_counts[2] : 0u);
    if (std::all_of(text.begin(), text.end(), [](std::uint32_t c) { return c == 0; })) {
      text = {};
    }
    dispatch_kitty_key(p.value(0, 0), p.value(0, 1), field->mods, text, out);
    return;
  }

  if (final_byte == '~' && p.field_count == 3 && p.value(0) == 27) {
    // xterm's modifyOtherKeys: CSI 27 ; mods ; character ~.
    const std::optional<ModifierField> field = modifiers_at(1);
    if (!field || !field->press || p.value_counts[0] > 1 || p.value_counts[2] > 1) return;
    const std::uint32_t text = p.value(2);
    dispatch_kitty_key(text, 0, field->mods, std::span(&text, 1), out);
    return;
  }

  if (p.field_count > 2 || p.value_counts[0] > 1) return;
  if (p.field_count <= 1) {
    if (const auto key = keys::editing_control_key(terminal_, p.value(0), final_char)) {
      emit(keys::pc_code(key->key, static_cast<Modifiers>(alt_prefix | key->implied)), out);
      return;
    }
  }
  if (const auto key = keys::numbered_key(terminal_, p.value(0), final_char)) {
    legacy(*key, 1);
    return;
  }
  if (p.value(0) > 1) return;  // letter forms carry no key number but 1
  if (const auto key = keys::letter_key(keys::Introducer::Csi, final_char)) legacy(*key, 1);
}

// A key by its kitty number (the Unicode code point of the key unshifted, or a functional
// key's number), with the shifted key if reported and the text it types if reported.
void KeyDecoder::dispatch_kitty_key(std::uint32_t key, std::uint32_t shifted_key, Modifiers mods,
                                    std::span<const std::uint32_t> text,
                                    std::vector<DecodedInput>& out) {
  const std::optional<PcKey> functional = keys::kitty_functional_key(key);
  if (held(mods, kAlt)) {
    // Alt with the keypad's digits types a character by its number; its point is no
    // digit and has no Alt code.
    if (const std::optional<keys::KeypadPlace> place = keys::kitty_keypad_place(key)) {
      if (place->digit) {
        alt_keypad_.digit(*place->digit);
      } else {
        alt_keypad_.other_key();
      }
      emit(kNoCode, out);
      return;
    }
  }
  if (functional != PcKey::ModifierKey) alt_keypad_.other_key();
  if (functional) {
    emit(keys::pc_code(*functional, mods), out);
    return;
  }
  if (is_private_use(key)) {  // F13 and above, media keys
    emit(kNoCode, out);
    return;
  }
  if (held(mods, kAlt | kCtrl)) {
    const auto codes = keys::typewriter_codes(key);
    const KeyEvent code = !codes ? kNoCode : held(mods, kAlt) ? codes->alt : codes->ctrl;
    // Ctrl+Break is Ctrl alone.
    emit(code.kind == KeyEvent::Kind::Break && held(mods, kShift) ? kNoCode : code, out);
    return;
  }
  if (!text.empty()) {
    for (const std::uint32_t code_point : text) emit(character(code_point), out);
    return;
  }
  if (key < 0x20 || key > 0x10FFFF) return;  // names no key
  const bool letter = key >= 'a' && key <= 'z';
  char32_t typed = key;
  if (held(mods, kShift)) {
    if (shifted_key != 0) {
      typed = shifted_key;
    } else if (letter) {
      typed = key - ('a' - 'A');
    } else {
      emit(kNoCode, out);  // which character Shift gives depends on the layout: unknown
      return;
    }
  } else if (held(mods, kCapsLock) && letter) {
    typed = key - ('a' - 'A');
  }
  emit(character(typed), out);
}

// ESC [ or ESC O that no sequence followed.
void KeyDecoder::resolve_introducer(std::vector<DecodedInput>& out) {
  const std::uint8_t introducer = ss3_ ? 'O' : '[';
  state_ = State::Ground;
  if (alt_prefix_) {
    emit(keys::pc_code(PcKey::Escape, kAlt), out);
    emit(character(introducer), out);
  } else {
    emit(alt_with(introducer), out);
  }
}

// A control string given up unterminated. When nothing followed ESC ] and the like, that
// was Alt with the character; anything else is dropped.
void KeyDecoder::resolve_empty_string(std::vector<DecodedInput>& out) const {
  if (string_bytes_ == 0 && string_introducer_ < 0x80) emit(alt_with(string_introducer_), out);
}

void KeyDecoder::emit(const KeyEvent& key, std::vector<DecodedInput>& out) const {
  out.push_back({DecodedInput::Kind::Key, key, {}, key_start_ns_});
}

}  // namespace psr
