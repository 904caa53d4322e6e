#include "machine/web/web_speaker.hpp"

#include <algorithm>

namespace psr::web {
namespace {

// What the timeline keeps of the past: more than the writer can write again.
constexpr Cycles kHistory = 3 * kCyclesPerSecond;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t ns_of(Cycles at) {
  return static_cast<std::int64_t>(at / kCyclesPerSecond) * kNsPerSecond +
         static_cast<std::int64_t>(at % kCyclesPerSecond * kNsPerSecond / kCyclesPerSecond);
}

Cycles cycles_of_ns(std::int64_t ns) {
  const auto whole = static_cast<Cycles>(ns / kNsPerSecond);
  const auto part = static_cast<Cycles>(ns % kNsPerSecond);
  return whole * kCyclesPerSecond + (part * kCyclesPerSecond + kNsPerSecond - 1) / kNsPerSecond;
}

}  // namespace

void WebSpeaker::change(Cycles at, std::uint16_t divisor) {
  timeline_.add({at, divisor});
}

void WebSpeaker::withdraw_from(Cycles from) {
  timeline_.withdraw_from(from);
}

std::optional<Cycles> WebSpeaker::look(Cycles now) {
  if (now > kHistory) timeline_.forget_before(now - kHistory);
  const bool starting = !runs_.playing();
  const std::optional<Cycles> start = starting ? runs_.run_wanted(timeline_, now) : std::nullopt;
  const StreamRuns::Steps steps = runs_.look(timeline_, now, ns_of(now));
  if (starting && runs_.playing()) {
    // The run's sample 0 is drawn for its start, or for now when that has passed.
    sink_.run_starts(std::min(start.value_or(now), now));
    written_end_ = 0;
  }
  if (steps.piece) {
    const std::uint64_t first = written_end_ - steps.piece->back;
    sink_.samples(first, steps.piece->samples);
    written_end_ = first + steps.piece->samples.size();
  }
  if (steps.drop_queued) sink_.run_ends();
  if (!runs_.playing()) return std::nullopt;
  const std::optional<std::int64_t> look_ns = runs_.next_look_ns(ns_of(now));
  if (!look_ns) return std::nullopt;
  return cycles_of_ns(*look_ns);
}

}  // namespace psr::web
