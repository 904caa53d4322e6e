/*
 * Reads the system's monotonic and real-time clocks and turns each timespec into a single integer
 * count.
 */
#include "machine/posix/host_clock.hpp"

#include <ctime>

namespace psr::posix {

std::int64_t monotonic_ns() {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  return std::int64_t{time.tv_sec} * kNsPerSecond + time.tv_nsec;
}

Cycles cycles_since_local_midnight() {
  timespec time{};
  clock_gettime(CLOCK_REALTIME, &time);
  tm local{};
  localtime_r(&time.tv_sec, &local);
  const auto seconds = static_cast<Cycles>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  // The fraction is multiplied before it is divided, or integer division would make it zero:
  // 500'000'000 ns gives half of kCyclesPerSecond.
  return seconds * kCyclesPerSecond +
         static_cast<Cycles>(time.tv_nsec) * kCyclesPerSecond / kNsPerSecond;
}

}  // namespace psr::posix
