#include "machine/audio/band_limited_step.hpp"

#include <cmath>
#include <numbers>

namespace psr {
namespace {

// Modified Bessel function of the first kind, order 0, by its power series; converges
// quickly for the window's arguments (below 20).
double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double quarter_x2 = x * x / 4.0;
  for (int k = 1; term > sum * 1e-17; ++k) {
    term *= quarter_x2 / (static_cast<double>(k) * static_cast<double>(k));
    sum += term;
  }
  return sum;
}

// The low-pass impulse response at u samples from its centre.
double impulse(double u, BandLimitedStep::Design design) {
  constexpr double kHalf = static_cast<double>(BandLimitedStep::kDelaySamples);
  if (std::abs(u) >= kHalf) return 0.0;
  const double x = 2.0 * design.cutoff * u;
  const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  const double r = u / kHalf;
  const double window =
      bessel_i0(design.kaiser_beta * std::sqrt(1.0 - r * r)) / bessel_i0(design.kaiser_beta);
  return 2.0 * design.cutoff * sinc * window;
}

}  // namespace

const BandLimitedStep& BandLimitedStep::instance() {
  static const BandLimitedStep table(kDesign);
  return table;
}

BandLimitedStep::BandLimitedStep(Design design) : residual_((kPhases + 1) * kTaps) {
  // S(u) on the grid u = -kDelaySamples + i / kPhases, by Simpson's rule on each grid
  // interval; then normalised so that S ends at exactly 1 (the step's full height).
  constexpr std::size_t kPoints = kTaps * kPhases + 1;
  constexpr double kStep = 1.0 / static_cast<double>(kPhases);
  constexpr double kStart = -static_cast<double>(kDelaySamples);
  std::vector<double> step(kPoints);
  step[0] = 0.0;
  for (std::size_t i = 1; i < kPoints; ++i) {
    const double a = kStart + static_cast<double>(i - 1) * kStep;
    const double b = a + kStep;
    step[i] = step[i - 1] +
              kStep / 6.0 *
                  (impulse(a, design) + 4.0 * impulse((a + b) / 2.0, design) + impulse(b, design));
  }
  const double total = step[kPoints - 1];
  // Row p, tap j holds r(u) for u = j + p / kPhases - kDelaySamples: grid point
  // j * kPhases + p.
  for (std::size_t p = 0; p <= kPhases; ++p) {
    for (std::size_t j = 0; j < kTaps; ++j) {
      const double s = step[j * kPhases + p] / total;
      residual_[p * kTaps + j] = static_cast<float>(s - 1.0);
    }
  }
}

}  // namespace psr
