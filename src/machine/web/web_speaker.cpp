#include "machine/web/web_speaker.hpp"

#include <algorithm>

namespace psr::web {
namespace {

// What the timeline keeps of the past: more than the writer can write again.
constexpr Cycles kHistory = 3 * kCyclesPerSecond;

std::int64_t ns_of(Cycles at) {
  return ns_from_cycles(at).value_or(INT64_MAX);
}

// The first instant at which ns_of() reaches `ns`.
Cycles cycles_of_ns(std::int64_t ns) {
  return ns > 0 ? cycles_from_ns(ns - 1) + 1 : 0;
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
