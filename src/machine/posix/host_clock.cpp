#include "machine/posix/host_clock.hpp"

#include <ctime>

namespace psr::posix {

std::int64_t monotonic_ns() {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  return std::int64_t{time.tv_sec} * kNsPerSecond + time.tv_nsec;
}

Cycles cycles_from_ns(std::int64_t ns) {
  if (ns <= 0) return 0;
  const auto seconds = static_cast<Cycles>(ns / kNsPerSecond);
  const auto rest_ns = static_cast<Cycles>(ns % kNsPerSecond);
  return seconds * kCyclesPerSecond + rest_ns * kCyclesPerSecond / kNsPerSecond;
}

std::optional<std::int64_t> ns_from_cycles(Cycles cycles) {
  const Cycles seconds = cycles / kCyclesPerSecond;
  const Cycles rest = cycles % kCyclesPerSecond;
  if (seconds > Cycles{INT64_MAX / kNsPerSecond - 1}) return std::nullopt;
  const Cycles rest_ns = (rest * kNsPerSecond + kCyclesPerSecond - 1) / kCyclesPerSecond;
  return static_cast<std::int64_t>(seconds * kNsPerSecond + rest_ns);
}

Cycles cycles_since_local_midnight() {
  timespec time{};
  clock_gettime(CLOCK_REALTIME, &time);
  tm local{};
  localtime_r(&time.tv_sec, &local);
  const auto seconds = static_cast<Cycles>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return seconds * kCyclesPerSecond +
         static_cast<Cycles>(time.tv_nsec) * kCyclesPerSecond / kNsPerSecond;
}

}  // namespace psr::posix
