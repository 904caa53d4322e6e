// Fuzz target: the key decoder on arbitrary terminal input. Beyond what the sanitizers
// catch, it checks what must hold for every input:
//  - after each read, a deadline, where there is one, falls after the read and no later
//    than the Esc timeout after it; none is left after expire();
//  - at most one decoded input per byte, none said to have arrived after its read;
//  - the input cut into reads 7 ms apart decodes exactly as the same bytes in one read
//    (when each arrived aside): pending bytes are given up only by expire(), never by the
//    passing of time.
// The first byte chooses the terminal whose sequences are read (bit 0), whether bytes from
// 0x80 on are UTF-8 or an 8-bit set's characters (bit 1) and the size of the reads (the
// other bits).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "machine/terminal/key_decoder.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto terminal =
      (data[0] & 1) != 0 ? psr::keys::TerminalKeys::Rxvt : psr::keys::TerminalKeys::Xterm;
  std::optional<psr::KeyDecoder::EightBitCharacters> eight_bit;
  if ((data[0] & 2) != 0) {
    eight_bit.emplace();
    for (char32_t byte = 0xA0; byte <= 0xFF; ++byte) (*eight_bit)[byte - 0x80] = byte;
  }
  const std::size_t read_size = 1u + (data[0] >> 2);
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  psr::KeyDecoder in_reads(terminal, eight_bit);
  std::vector<psr::DecodedInput> out;
  std::int64_t now_ns = 0;
  for (std::size_t at = 0; at < bytes.size(); at += read_size) {
    in_reads.feed(bytes.subspan(at, std::min(read_size, bytes.size() - at)), now_ns, out);
    if (const auto deadline = in_reads.deadline_ns()) {
      check(*deadline > now_ns && *deadline <= now_ns + psr::KeyDecoder::kEscTimeoutNs);
    }
    for (const psr::DecodedInput& input : out) check(input.first_byte_ns <= now_ns);
    now_ns += 7'000'000;
  }
  in_reads.expire(out);
  for (psr::DecodedInput& input : out) input.first_byte_ns = 0;
  check(!in_reads.deadline_ns().has_value());
  check(out.size() <= bytes.size());

  psr::KeyDecoder whole(terminal, eight_bit);
  std::vector<psr::DecodedInput> whole_out;
  whole.feed(bytes, 0, whole_out);
  whole.expire(whole_out);
  check(whole_out == out);
  return 0;
}
