#include "timing/random_source.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace psr {
namespace {

static_assert(std::numeric_limits<float>::is_iec559, "the seed's bit pattern is IEEE single");

// Rounds to single precision the IEEE way for every double. Within the single range the
// conversion rounds to nearest, ties to even (the program never changes the rounding
// mode); beyond it the language leaves the result open, so overflow is spelled out:
// the largest single up to half a unit above it, infinity from there on.
float to_single(double value) {
  constexpr double kLargestSingle = std::numeric_limits<float>::max();
  constexpr double kOverflowFrom = kLargestSingle + 0x1p103;  // halfway to 2^128
  const double magnitude = std::fabs(value);
  const float sign = std::signbit(value) ? -1.0F : 1.0F;
  if (magnitude >= kOverflowFrom) return sign * std::numeric_limits<float>::infinity();
  if (magnitude > kLargestSingle) return sign * std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

}  // namespace

void RandomSource::randomize(double seed) {
  // The single's bits as they stand: memcpy rather than bit_cast, which not every
  // standard library this is built with has.
  const float single = to_single(seed);
  std::memcpy(&state_, &single, sizeof state_);
}

double RandomSource::next_unit() {
  state_ = state_ * kMultiplier + kIncrement;
  return static_cast<double>(state_ >> 1) * 0x1p-31;
}

double floor_real(double x) {
  return std::floor(x);
}

}  // namespace psr
