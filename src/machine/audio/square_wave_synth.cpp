#include "machine/audio/square_wave_synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "machine/speaker.hpp"

namespace psr {
namespace {

static_assert(SquareWaveSynth::kMinAudibleDivisor > kSilentDivisor);

bool audible(std::uint16_t divisor) {
  return divisor >= SquareWaveSynth::kMinAudibleDivisor;
}

}  // namespace

SquareWaveSynth::SquareWaveSynth(const BandLimitedStep& step) : step_(&step) {}

std::size_t SquareWaveSynth::ramp_samples(std::uint16_t divisor) {
  // In 64 bits: the product passes 2^32 for divisors from 29,827 on.
  const std::uint64_t periods = std::uint64_t{kRampPeriods} * divisor * kSampleRateHz;
  return std::max(kRampSamples,
                  static_cast<std::size_t>((periods + kCyclesPerSecond - 1) / kCyclesPerSecond));
}

void SquareWaveSynth::render(std::span<float> out, std::span<const Change> changes) noexcept {
  if (idle() && std::none_of(changes.begin(), changes.end(),
                             [](const Change& change) { return audible(change.divisor); })) {
    std::fill(out.begin(), out.end(), 0.0f);
    next_sample_ += out.size();
    return;
  }
  std::size_t next_change = 0;
  for (float& sample : out) {
    const std::uint64_t m = next_sample_;
    if (running_ && ramp_ == Ramp::Steady && gain_ == 0.0f && m >= silent_since_sample_ + kRing) {
      // Faded out long enough that no sample with any gain still needs its edges.
      running_ = false;
    }
    // Everything before this sample's instant, in order; an edge that falls exactly on a
    // change belongs to the half-cycle before it.
    const AudioUnits limit = units_of_sample(m);
    while (next_change < changes.size() && changes[next_change].at_units < limit) {
      edges_until(changes[next_change].at_units, true);
      apply(changes[next_change]);
      ++next_change;
    }
    edges_until(limit, false);

    const float gain = gain_delay_[m % kGainDelay];
    gain_delay_[m % kGainDelay] = input_gain();
    float& residual = residual_[m & kRingMask];
    const float wave = level_ + residual;
    residual = 0.0f;
    sample = gain == 0.0f ? 0.0f : gain * wave;
    ++next_sample_;
  }
  // Changes inside the block's last sample affect only the samples after it.
  for (; next_change < changes.size(); ++next_change) {
    edges_until(changes[next_change].at_units, true);
    apply(changes[next_change]);
  }
}

void SquareWaveSynth::apply(const Change& change) noexcept {
  if (!audible(change.divisor)) {
    if (running_ && ramp_target_ != 0.0f) start_ramp(Ramp::Down, ramp_samples(loaded_));
    return;
  }
  if (running_) {
    // The timer loads the new count when the half-cycle in progress ends.
    loaded_ = change.divisor;
  } else {
    running_ = true;
    high_ = true;
    divisor_ = loaded_ = change.divisor;
    add_step(change.at_units, kAmplitude - level_);
    level_ = kAmplitude;
    // From the middle of the high half-cycle.
    next_edge_units_ = change.at_units + (divisor_ + 1u) / 4u * kUnitsPerCycle;
  }
  if (ramp_target_ != 1.0f) start_ramp(Ramp::Up, ramp_samples(change.divisor));
}

void SquareWaveSynth::edges_until(AudioUnits limit_units, bool inclusive) noexcept {
  while (running_ &&
         (next_edge_units_ < limit_units || (inclusive && next_edge_units_ == limit_units))) {
    edge();
  }
}

void SquareWaveSynth::edge() noexcept {
  const AudioUnits at = next_edge_units_;
  high_ = !high_;
  const float level = high_ ? kAmplitude : -kAmplitude;
  add_step(at, level - level_);
  level_ = level;
  divisor_ = loaded_;
  const AudioUnits half_cycles = high_ ? (divisor_ + 1u) / 2u : divisor_ / 2u;
  next_edge_units_ = at + half_cycles * kUnitsPerCycle;
}

void SquareWaveSynth::add_step(AudioUnits at_units, float height) noexcept {
  if (height == 0.0f) return;
  constexpr std::size_t kTaps = BandLimitedStep::kTaps;
  // The step touches samples first .. first + kTaps - 1; `offset` of a sample lies
  // between the step and the first of them.
  const std::uint64_t first = sample_at(at_units) + 1;
  const AudioUnits offset_units = units_of_sample(first) - at_units;  // (0, 59,659]
  const AudioUnits position = offset_units * BandLimitedStep::kPhases;
  const std::size_t index = static_cast<std::size_t>(position / kUnitsPerSample);
  const float weight =
      static_cast<float>(position % kUnitsPerSample) / static_cast<float>(kUnitsPerSample);
  const float* row0 = step_->row(index);
  const float* row1 = step_->row(std::min(index + 1, BandLimitedStep::kPhases));
  const float w0 = height * (1.0f - weight);
  const float w1 = height * weight;
  // The ring holds samples next_sample_ .. next_sample_ + kRing - 1 and `first` is
  // next_sample_, so the taps wrap at most once.
  const std::size_t start = static_cast<std::size_t>(first & kRingMask);
  const std::size_t before_wrap = kRing - start;
  for (std::size_t j = 0; j < before_wrap; ++j) residual_[start + j] += w0 * row0[j] + w1 * row1[j];
  for (std::size_t j = before_wrap; j < kTaps; ++j) {
    residual_[j - before_wrap] += w0 * row0[j] + w1 * row1[j];
  }
  residual_clear_sample_ = first + kTaps;
}

namespace {

// The raised-cosine shape, 0 at the ramp's start and 1 at its end.
float ramp_shape(std::size_t position, std::size_t length) {
  const double x = static_cast<double>(position) / static_cast<double>(length);
  return static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * x));
}

}  // namespace

void SquareWaveSynth::start_ramp(Ramp ramp, std::size_t samples) noexcept {
  // Continue from wherever the gain is now, so a ramp that turns back has no corner.
  if (ramp_ != Ramp::Steady) {
    gain_ += (ramp_target_ - gain_) * ramp_shape(ramp_position_, ramp_length_);
  }
  ramp_ = ramp;
  ramp_target_ = ramp == Ramp::Up ? 1.0f : 0.0f;
  ramp_position_ = 0;
  ramp_length_ = samples;
}

float SquareWaveSynth::input_gain() noexcept {
  if (ramp_ == Ramp::Steady) return gain_;
  const float gain = gain_ + (ramp_target_ - gain_) * ramp_shape(ramp_position_, ramp_length_);
  if (++ramp_position_ > ramp_length_) {
    gain_ = ramp_target_;
    ramp_ = Ramp::Steady;
    if (gain_ == 0.0f) silent_since_sample_ = next_sample_;
  }
  return gain;
}

}  // namespace psr
