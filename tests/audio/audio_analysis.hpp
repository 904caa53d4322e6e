#pragma once
// Measurements on rendered audio, shared by the audio tests and the audio benchmarks:
// zero crossings, pitch, and the spectrum's worst component that is not a harmonic.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "machine/audio/audio_units.hpp"

namespace psr::audio_analysis {

inline constexpr double kSampleRateHz = psr::kSampleRateHz;
inline constexpr double kTimerHz = kCyclesPerSecond;

inline double tone_hz(std::uint16_t divisor) {
  return kTimerHz / divisor;
}

// Every divisor the music notation can produce: the twelve notes of octave 0, each
// shifted right by 0 to 6 octaves.
inline std::vector<std::uint16_t> all_note_divisors() {
  constexpr std::uint16_t kOctaveZero[] = {18078, 17016, 16070, 15225, 14463, 13559,
                                           12761, 12052, 11418, 10847, 10220, 9642};
  std::vector<std::uint16_t> divisors;
  for (int octave = 0; octave <= 6; ++octave) {
    for (std::uint16_t d : kOctaveZero) divisors.push_back(static_cast<std::uint16_t>(d >> octave));
  }
  return divisors;
}

inline double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; term > sum * 1e-17; ++k) {
    term *= x * x / 4.0 / (static_cast<double>(k) * static_cast<double>(k));
    sum += term;
  }
  return sum;
}

// The band-limited signal between its samples, by Kaiser-windowed sinc interpolation
// over 64 samples on each side.
inline double value_between(std::span<const float> samples, double t) {
  constexpr int kHalf = 64;
  constexpr double kBeta = 10.0;
  const auto centre = static_cast<long>(std::floor(t));
  double sum = 0.0;
  for (long k = centre - kHalf + 1; k <= centre + kHalf; ++k) {
    if (k < 0 || k >= static_cast<long>(samples.size())) continue;
    const double u = t - static_cast<double>(k);
    const double r = u / kHalf;
    if (std::abs(r) >= 1.0) continue;
    const double sinc = u == 0.0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
    sum += samples[static_cast<std::size_t>(k)] * sinc * bessel_i0(kBeta * std::sqrt(1.0 - r * r)) /
           bessel_i0(kBeta);
  }
  return sum;
}

// Instants (in samples, fractional) where the signal crosses zero, `rising` or falling:
// each sign change between two samples, placed by linear interpolation (to a few hundredths
// of a sample) or, when `refine`, on the interpolated signal by bisection (to about a
// thousandth).
inline std::vector<double> zero_crossings(std::span<const float> samples, bool rising,
                                          bool refine = false) {
  std::vector<double> crossings;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const double a = samples[i - 1];
    const double b = samples[i];
    const bool crosses = rising ? (a < 0.0 && b >= 0.0) : (a > 0.0 && b <= 0.0);
    if (!crosses) continue;
    if (!refine) {
      crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
      continue;
    }
    double lo = static_cast<double>(i - 1);
    double hi = static_cast<double>(i);
    for (int step = 0; step < 30; ++step) {
      const double mid = (lo + hi) / 2.0;
      ((value_between(samples, mid) < 0.0) == rising ? lo : hi) = mid;
    }
    crossings.push_back((lo + hi) / 2.0);
  }
  return crossings;
}

// The pitch from the mean period between the first and the last rising crossing.
inline double measured_hz(std::span<const float> samples) {
  const std::vector<double> rising = zero_crossings(samples, true);
  if (rising.size() < 2) return 0.0;
  const double periods = static_cast<double>(rising.size() - 1);
  return kSampleRateHz * periods / (rising.back() - rising.front());
}

inline double cents_between(double hz, double reference_hz) {
  return 1200.0 * std::log2(hz / reference_hz);
}

inline void fft_in_place(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> unit(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += len) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> even = x[start + k];
        const std::complex<double> odd = x[start + k + len / 2] * w;
        x[start + k] = even + odd;
        x[start + k + len / 2] = even - odd;
        w *= unit;
      }
    }
  }
}

// Power spectrum (linear) of a power-of-two stretch of samples through a Kaiser window of
// beta 20, whose side lobes lie near -190 dB, far below anything measured here; its main
// lobe is about 6.5 bins wide on each side.
inline std::vector<double> power_spectrum(std::span<const float> samples) {
  const std::size_t n = samples.size();
  std::vector<std::complex<double>> x(n);
  constexpr double kBeta = 20.0;
  const double norm = bessel_i0(kBeta);
  for (std::size_t i = 0; i < n; ++i) {
    const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
    x[i] = samples[i] * bessel_i0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
  }
  fft_in_place(x);
  std::vector<double> power(n / 2 + 1);
  for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(x[k]);
  return power;
}

// The largest component that is neither a harmonic of `fundamental_hz` nor DC, in dB
// relative to the fundamental. Bins within `guard_bins` of a harmonic belong to it.
inline double worst_non_harmonic_db(std::span<const float> samples, double fundamental_hz,
                                    std::size_t guard_bins = 10) {
  const std::vector<double> power = power_spectrum(samples);
  const double bin_hz = kSampleRateHz / static_cast<double>(samples.size());
  std::vector<bool> harmonic(power.size(), false);
  auto claim = [&](double hz) {
    const double centre = hz / bin_hz;
    const double lo = std::max(0.0, centre - static_cast<double>(guard_bins));
    const double hi =
        std::min(static_cast<double>(power.size() - 1), centre + static_cast<double>(guard_bins));
    for (auto k = static_cast<std::size_t>(std::ceil(lo)); static_cast<double>(k) <= hi; ++k) {
      harmonic[k] = true;
    }
  };
  claim(0.0);
  for (double hz = fundamental_hz; hz < kSampleRateHz / 2.0 + fundamental_hz;
       hz += fundamental_hz) {
    claim(hz);
  }
  double fundamental = 0.0;
  const auto centre = static_cast<std::size_t>(std::llround(fundamental_hz / bin_hz));
  for (std::size_t k = centre - std::min(centre, guard_bins); k <= centre + guard_bins; ++k) {
    fundamental = std::max(fundamental, power[k]);
  }
  double worst = 0.0;
  for (std::size_t k = 0; k < power.size(); ++k) {
    if (!harmonic[k]) worst = std::max(worst, power[k]);
  }
  return 10.0 * std::log10(std::max(worst, 1e-300) / fundamental);
}

}  // namespace psr::audio_analysis
