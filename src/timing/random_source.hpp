#pragma once
// RandomSource: the game's one generator of chance, a 32-bit linear congruential
// generator (state = state x 134,775,813 + 1, modulo 2^32: the full period of 2^32).
// It starts from all ones and is seeded once, from the time of day, by taking the
// seed's single-precision bit pattern as the new state. Its fractions lie in [0, 1) in
// steps of 2^-31. One instance per run, owned by the runtime; program thread only.
#include <cstdint>

namespace psr {

class RandomSource {
 public:
  static constexpr std::uint32_t kStartState = 0xFFFFFFFF;
  static constexpr std::uint32_t kMultiplier = 134'775'813;  // 0x08088405
  static constexpr std::uint32_t kIncrement = 1;

  // Replaces the state by the bit pattern of `seed` rounded to single precision (nearest,
  // ties to even): sign in bit 31, exponent in bits 30..23, fraction in bits 22..0. The
  // old state is not mixed in.
  void randomize(double seed);
  // Advances the state once, then answers its bits 31..1 as k / 2^31: bit 0 never shows.
  double next_unit();

  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = kStartState;
};

// The greatest integral value not above `x`: toward minus infinity, not truncation, and
// no conversion to an integer type (the caller converts).
double floor_real(double x);

}  // namespace psr
