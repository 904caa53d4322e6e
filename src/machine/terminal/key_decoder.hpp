#pragma once
// KeyDecoder: terminal input bytes -> PC key events, incrementally.
//
// Pure: it reads no clock and no device. The caller feeds the bytes as they are read,
// with the time they were read in milliseconds of any monotonic clock, and asks for the
// deadline by which a pending incomplete sequence (a lone Esc, above all) must be
// resolved; at that deadline it calls expire(). A sequence split across reads decodes as
// if read whole. An unknown sequence is dropped whole.
//
// Besides keys it recognises the terminal's answers to the queries sent at start (the
// kitty keyboard protocol flags, primary device attributes), which arrive in the same
// byte stream.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "machine/key_event.hpp"

namespace psr {

struct DecodedInput {
  enum class Kind : std::uint8_t {
    Key,                     // `key` holds the event
    KittyKeyboardFlags,      // answer to CSI ? u: the terminal speaks the kitty protocol
    PrimaryDeviceAttributes  // answer to CSI c: every terminal sends one
  };
  Kind kind = Kind::Key;
  KeyEvent key{};
  friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

class KeyDecoder {
 public:
  // How long a lone Esc (or another incomplete sequence) waits for its next byte.
  static constexpr std::int64_t kEscTimeoutMs = 50;

  // Decodes `bytes`, appending what they complete to `out`.
  void feed(std::span<const std::uint8_t> bytes, std::int64_t now_ms,
            std::vector<DecodedInput>& out);
  // When the bytes held so far must be given up waiting for more; nothing when none held.
  std::optional<std::int64_t> deadline_ms() const;
  // Resolves what is held as if no more bytes were coming (a lone Esc becomes the Esc
  // key, a bare Esc prefix followed by nothing is Esc).
  void expire(std::vector<DecodedInput>& out);

  // "101KEY" set to no: keys that only the enhanced keyboard functions deliver (F11, F12
  // and the other enhanced-only keys of the PC keyboard BIOS tables) are not delivered.
  void set_enhanced_keys(bool enabled) { enhanced_keys_ = enabled; }

 private:
  // The implementation keeps its pending bytes and state here.
  std::vector<std::uint8_t> pending_;
  std::int64_t pending_since_ms_ = 0;
  bool enhanced_keys_ = true;
};

}  // namespace psr
