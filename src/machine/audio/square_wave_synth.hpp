#pragma once
// SquareWaveSynth: the speaker as a band-limited model of timer channel 2 in mode 3.
//
// Time base: samples of the 48 kHz output, counted from the synth's creation, and the
// exact units of audio_units.hpp (1 sample = 59,659 units, 1 timer cycle = 2,400).
//
// The channel's output is high for (divisor + 1) / 2 cycles and low for divisor / 2
// cycles (equal halves for an even divisor). Every edge is placed at its exact instant in
// units and drawn as a band-limited step (BandLimitedStep), so the pitch is exactly
// 1,193,180 / divisor Hz and aliasing stays far below hearing. As on the timer, a new
// divisor for a sounding tone is loaded at the end of the half-cycle in progress, which
// keeps the wave's phase continuous from one note to the next. Divisors of 36 or less
// are the silent divisor, and anything above 19.9 kHz cannot be heard; both give true
// silence (exact zeros).
//
// No start or stop of any pitch clicks or thumps. A tone that starts from silence begins
// at the middle of its high half-cycle: a rising edge at the instant of its change, the
// first falling edge a quarter period later, so the wave swings evenly about zero from its
// first cycle on (a full first half-cycle would add a pulse of direct current, a thump in
// low notes). It fades in from its start and out from the instant it ends, each over
// ramp_samples(divisor): at least three whole periods, so that a fade weighs the high and
// the low half-cycles alike wherever in its cycle the tone ends: a one-period or 2 ms fade
// leaves a thump below the note's pitch that can be heard, three periods one well below
// hearing (the synth's tests hold it under -50 dBFS). A change between two sounding
// divisors needs no ramp.
//
// The output lags its instants by BandLimitedStep::kDelaySamples (0.67 ms).
//
// Pure and single-threaded: owned by the thread that renders (the audio callback).
// render() neither allocates nor blocks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "machine/audio/audio_units.hpp"
#include "machine/audio/band_limited_step.hpp"

namespace psr {

class SquareWaveSynth {
 public:
  // A new divisor for channel 2, taking effect at an exact instant.
  struct Change {
    AudioUnits at_units;
    std::uint16_t divisor;
  };

  // Amplitude of the naive square; the band-limited wave's peak stays below -6 dBFS for
  // every note.
  static constexpr float kAmplitude = 0.35f;
  static constexpr std::size_t kRampSamples = 96;  // 2 ms, the shortest fade
  static constexpr std::size_t kRampPeriods = 3;
  // The fades of a tone of `divisor`: kRampPeriods of its periods, at least kRampSamples.
  static std::size_t ramp_samples(std::uint16_t divisor);
  // The smallest divisor that sounds: 1,193,180 / 60 is 19.9 kHz.
  static constexpr std::uint16_t kMinAudibleDivisor = 60;

  explicit SquareWaveSynth(const BandLimitedStep& step = BandLimitedStep::instance());

  // The next sample render() will write.
  std::uint64_t next_sample() const { return next_sample_; }
  // Renders out.size() samples from next_sample(). `changes` are in order of time, none
  // before the last sample already rendered and all before the end of this block (a
  // change inside sample s affects samples from s + 1 on).
  void render(std::span<float> out, std::span<const Change> changes) noexcept;
  // Nothing sounds and nothing is left to fade: render() writes zeros until the next
  // audible change.
  bool idle() const { return !running_ && next_sample_ >= residual_clear_sample_; }

 private:
  enum class Ramp : std::uint8_t { Steady, Up, Down };

  void apply(const Change& change) noexcept;
  void edge() noexcept;
  void add_step(AudioUnits at_units, float height) noexcept;
  void start_ramp(Ramp ramp, std::size_t samples) noexcept;
  float input_gain() noexcept;
  // Runs the oscillator's edges up to `limit_units`, inclusive when `inclusive`.
  void edges_until(AudioUnits limit_units, bool inclusive) noexcept;

  static constexpr std::size_t kRing = BandLimitedStep::kTaps;
  static constexpr std::size_t kRingMask = kRing - 1;
  static_assert((kRing & kRingMask) == 0, "the residual ring is indexed by masking");
  static constexpr std::size_t kGainDelay = BandLimitedStep::kDelaySamples;

  const BandLimitedStep* step_;  // a pointer, so that a synth can be copied as a checkpoint
  std::uint64_t next_sample_ = 0;

  // The oscillator (the timer channel's counter).
  bool running_ = false;
  bool high_ = false;
  std::uint16_t divisor_ = 0;  // of the half-cycle in progress
  std::uint16_t loaded_ = 0;   // written by the last change; loaded at the next edge
  AudioUnits next_edge_units_ = 0;
  float level_ = 0.0f;  // the naive square after every edge drawn so far

  // Residuals of the band-limited steps, for the next kRing samples.
  std::array<float, kRing> residual_{};
  std::uint64_t residual_clear_sample_ = 0;  // first sample no drawn step reaches

  // The gain ramp, in the wave's own (undelayed) time, and its delay line to the output.
  Ramp ramp_ = Ramp::Steady;
  float gain_ = 0.0f;  // where the ramp in progress started, or the steady gain
  float ramp_target_ = 0.0f;
  std::size_t ramp_position_ = 0;
  std::size_t ramp_length_ = kRampSamples;
  std::uint64_t silent_since_sample_ = 0;  // when the gain last reached 0
  std::array<float, kGainDelay> gain_delay_{};
};

}  // namespace psr
