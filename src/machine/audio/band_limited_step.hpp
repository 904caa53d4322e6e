#pragma once
// BandLimitedStep: what a unit step looks like after the output's anti-alias low-pass,
// tabulated so that a square wave can be drawn edge by edge (the BLEP method).
//
// The low-pass is a Kaiser-windowed sinc, linear phase, kTaps samples long, centred
// kDelaySamples after the edge. A step at fractional instant t (in samples) then adds, to
// the kTaps samples m = floor(t) + 1 ... floor(t) + kTaps, the residual
//
//   r(u) = S(u) - 1,   u = m - kDelaySamples - t,
//
// where S is the band-limited step (0 before the filter's support, 1 after), on top of
// the naive level that already includes the step. So the synth sounds kDelaySamples late
// and is causal: it only needs the edges that lie before the sample it draws.
//
// The residual is tabulated at kPhases + 1 fractional offsets (row p for an offset of
// p / kPhases of a sample) and interpolated linearly between neighbouring rows.
//
// Built once per process, on the first call to instance() (which allocates); immutable and
// shared by every thread afterwards.
#include <array>
#include <cstddef>
#include <vector>

namespace psr {

class BandLimitedStep {
 public:
  static constexpr std::size_t kTaps = 64;
  static constexpr std::size_t kDelaySamples = kTaps / 2;
  static constexpr std::size_t kPhases = 256;

  // The filter's design, in cycles per sample (0.5 is the Nyquist frequency).
  struct Design {
    double cutoff = 0.0;  // -6 dB point of the low-pass
    double kaiser_beta = 0.0;
  };
  static constexpr Design kDesign{0.45, 10.0};

  static const BandLimitedStep& instance();
  explicit BandLimitedStep(Design design);

  // Residual row for an edge `offset` (in (0, 1]) of a sample before the first sample it
  // touches, given as row index and weight of the next row: the caller blends
  // row(index) * (1 - weight) + row(index + 1) * weight.
  const float* row(std::size_t index) const { return &residual_[index * kTaps]; }

 private:
  std::vector<float> residual_;  // (kPhases + 1) rows of kTaps
};

}  // namespace psr
