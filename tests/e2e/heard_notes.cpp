/*
 * Cuts the samples into runs of loud windows by their root mean square, then measures each run.
 * The second pass waits for all runs because a period needs the next run's start.
 */
#include "e2e/heard_notes.hpp"

#include <cmath>
#include <utility>

namespace psr::e2e {

std::vector<HeardNote> hear(const std::vector<float>& samples) {
  constexpr std::size_t kWindow = 48;
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t run_start = 0;
  bool in_run = false;
  for (std::size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
    double energy = 0;
    for (std::size_t i = at; i < at + kWindow; ++i) energy += double{samples[i]} * samples[i];
    const bool sounding = std::sqrt(energy / kWindow) > 0.02;
    if (sounding && !in_run) run_start = at;
    // Only a quiet window closes a run, so a note still sounding when the samples end is not
    // reported.
    if (!sounding && in_run) runs.emplace_back(run_start, at);
    in_run = sounding;
  }
  std::vector<HeardNote> notes;
  for (std::size_t n = 0; n < runs.size(); ++n) {
    const auto [begin, end] = runs[n];
    const std::size_t margin = (end - begin) / 10;
    std::vector<std::size_t> crossings;
    for (std::size_t i = begin + margin + 1; i < end - margin; ++i) {
      if ((samples[i - 1] < 0) != (samples[i] < 0)) crossings.push_back(i);
    }
    // A cycle crosses zero twice: 21 crossings spanning 480 samples are 10 cycles in 0.01 s, so
    // 1000 Hz.
    const double frequency =
        crossings.size() < 3
            ? 0
            : (static_cast<double>(crossings.size() - 1) / 2) /
                  (static_cast<double>(crossings.back() - crossings.front()) / kSampleRateHz);
    const double period =
        n + 1 < runs.size() ? static_cast<double>(runs[n + 1].first - begin) / kToneTickSamples : 0;
    notes.push_back({static_cast<double>(end - begin) / kToneTickSamples, period, frequency});
  }
  return notes;
}

}  // namespace psr::e2e
