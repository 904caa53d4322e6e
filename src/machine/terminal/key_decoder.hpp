#pragma once
// KeyDecoder: terminal input bytes -> PC key events, incrementally.
//
// Pure: it reads no clock and no device. The caller feeds the bytes as they are read,
// with the time they were read in nanoseconds of any monotonic clock, and asks for the
// deadline by which a pending incomplete sequence (a lone Esc, above all) must be
// resolved; at that deadline it calls expire(). Each key comes with the time its first
// byte was read, however much later it could be told apart. A sequence split across
// reads decodes as if read whole. An unknown sequence is dropped whole, and so is a
// control string (OSC, DCS, SOS, PM, APC: a terminal's answer meant for another program,
// say), which is no key at all. A key the PC has no code for is still a press. feed()
// never gives pending bytes up by itself, whatever the time: bytes that waited in the
// terminal while the caller was busy still complete their sequence. An Esc that a key
// follows before expire() is Alt with that key, as terminals send Alt. Under the kitty
// keyboard protocol, which reports releases, keypad digits typed with Alt held make a
// character when Alt is let go. All state is fixed-size: no input, however long or
// malformed, makes it grow.
//
// Besides keys it recognises the terminal's answers to the terminal machine's queries,
// which arrive in the same byte stream (see terminal_answers.hpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "machine/key_event.hpp"
#include "machine/pc/alt_keypad_entry.hpp"
#include "machine/pc/key_table.hpp"
#include "machine/utf8.hpp"

namespace psr {

struct DecodedInput {
  enum class Kind : std::uint8_t {
    Key,                      // `key` holds the event
    KittyKeyboardFlags,       // answer to CSI ? u: the terminal speaks the kitty protocol
    PrimaryDeviceAttributes,  // answer to CSI c: every terminal sends one
    CursorPosition,           // answer to CSI 6 n: `report` is row, column (1-based)
    ModeReport,               // answer to CSI ? mode $ p: `report` is mode, state
  };
  struct Report {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    friend bool operator==(const Report&, const Report&) = default;
  };
  Kind kind = Kind::Key;
  KeyEvent key{};
  Report report{};
  std::int64_t first_byte_ns = 0;  // when the read that brought its first byte came
  friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

class KeyDecoder {
 public:
  // How long a lone Esc (or another incomplete sequence) waits for its next byte.
  static constexpr std::int64_t kEscTimeoutNs = 50'000'000;
  // The longest control string consumed: longer than any answer a terminal gives to a
  // query other than clipboard contents. Past it the string is taken for broken, and what
  // follows is read as keys again.
  static constexpr std::uint16_t kMaxControlStringBytes = 4096;

  // The characters of an 8-bit character set, by byte from 0x80 on (0: no character there,
  // as for the set's control bytes).
  using EightBitCharacters = std::array<char32_t, 128>;

  // Sequences whose meaning differs between terminals are read as `terminal` sends them.
  // Bytes from 0x80 on are UTF-8, or, when `eight_bit` is given, one character each of the
  // terminal's 8-bit set.
  explicit KeyDecoder(keys::TerminalKeys terminal = keys::TerminalKeys::Xterm,
                      std::optional<EightBitCharacters> eight_bit = std::nullopt)
      : terminal_(terminal), eight_bit_(eight_bit) {}

  // Decodes `bytes`, appending what they complete to `out`.
  void feed(std::span<const std::uint8_t> bytes, std::int64_t now_ns,
            std::vector<DecodedInput>& out);
  // When the bytes pending so far must be given up waiting for more; nothing when none are.
  std::optional<std::int64_t> deadline_ns() const;
  // When the first of the bytes pending so far was read; nothing when none are.
  std::optional<std::int64_t> pending_since_ns() const;
  // Resolves what is pending as if no more bytes were coming (a lone Esc becomes the Esc
  // key, a bare Esc prefix followed by nothing is Esc).
  void expire(std::vector<DecodedInput>& out);
  // Whether a cursor position report is awaited, and so CSI row ; column R is one rather
  // than a key. Cleared by itself once the report has come.
  void expect_cursor_position(bool awaited) { cursor_position_awaited_ = awaited; }

 private:
  // Where the decoder stands in the byte stream.
  enum class State : std::uint8_t {
    Ground,            // between keys
    Escape,            // after ESC: the Esc key, an Alt prefix or a sequence's start
    EscapeEscape,      // after ESC ESC: Alt+Esc, or an Alt prefix before CSI / SS3
    Introducer,        // after CSI or SS3, nothing more yet
    Body,              // in a CSI or SS3 sequence's parameters and intermediates
    LinuxFunctionKey,  // after CSI [: the Linux console's F1-F5 letter follows
    Utf8,              // inside a UTF-8 character
    ControlString,     // inside an OSC, DCS, SOS, PM or APC string
    ControlStringEsc,  // after ESC inside one: ESC \ ends it, anything else cuts it short
  };

  // The parameters of one CSI or SS3 sequence: fields separated by ';', each of one or
  // more values separated by ':'. An absent value reads 0. Fixed size: what does not fit
  // marks the sequence as overflowed, and it is consumed to its end all the same.
  struct Parameters {
    static constexpr std::size_t kMaxFields = 4;
    static constexpr std::size_t kMaxValues = 16;
    std::array<std::array<std::uint32_t, kMaxValues>, kMaxFields> values{};
    std::array<std::uint8_t, kMaxFields> value_counts{};
    std::uint8_t field_count = 0;
    bool overflow = false;
    std::uint32_t value(std::size_t field, std::size_t index = 0) const {
      return field < field_count && index < value_counts[field] ? values[field][index] : 0;
    }
  };

  void step(std::uint8_t byte, std::vector<DecodedInput>& out);
  bool consume(std::uint8_t byte, std::vector<DecodedInput>& out);
  // Nothing when no character of more than one byte begins with `lead_byte`.
  void start_utf8(std::uint8_t lead_byte, bool after_esc);
  void start_sequence(bool is_ss3, bool alt_prefix);
  void start_control_string(std::uint8_t introducer);
  void add_parameter_byte(std::uint8_t byte);
  void dispatch_sequence(std::uint8_t final_byte, std::vector<DecodedInput>& out);
  void dispatch_keys(std::uint8_t final_byte, std::vector<DecodedInput>& out);
  void dispatch_kitty_key(std::uint32_t key, std::uint32_t shifted_key, std::uint8_t mods,
                          std::span<const std::uint32_t> text, std::vector<DecodedInput>& out);
  void resolve_introducer(std::vector<DecodedInput>& out);
  void resolve_empty_string(std::vector<DecodedInput>& out) const;
  void emit(const KeyEvent& key, std::vector<DecodedInput>& out) const;

  keys::TerminalKeys terminal_;
  std::optional<EightBitCharacters> eight_bit_;
  State state_ = State::Ground;
  std::int64_t feed_ns_ = 0;       // when the bytes being decoded were read
  std::int64_t last_byte_ns_ = 0;  // when the bytes pending so far were last added to
  std::int64_t key_start_ns_ = 0;  // when the first byte of the key being read was read

  // The sequence being read (state Introducer, Body, LinuxFunctionKey).
  bool ss3_ = false;                 // SS3, else CSI
  bool alt_prefix_ = false;          // an Esc came before it (ESC ESC [ ...): Alt held
  std::uint8_t private_marker_ = 0;  // one of < = > ? before the parameters, or 0
  bool has_intermediate_ = false;
  std::uint8_t intermediate_ = 0;  // the last intermediate byte, for the answers
  bool malformed_ = false;         // against the grammar: consumed to its end, then dropped
  Parameters parameters_{};

  // The UTF-8 character being read (state Utf8).
  Utf8Character utf8_;
  bool utf8_after_esc_ = false;  // Alt+character: the PC has no code for it

  // The control string being read (states ControlString, ControlStringEsc).
  std::uint8_t string_introducer_ = 0;  // the byte after ESC, or the 8-bit C1 control
  std::uint16_t string_bytes_ = 0;      // read so far, its terminator not counted

  bool cursor_position_awaited_ = false;
  // Keypad digits typed with Alt held, as kitty's key events and releases report them.
  AltKeypadEntry alt_keypad_;
};

}  // namespace psr
