// The terminal machine's answers about time, and the host's facts for the program's
// start. Its handshake with a terminal is tested end to end, on a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "machine/posix/host_facts.hpp"
#include "machine/posix/session_bus.hpp"
#include "machine/terminal_machine/terminal_machine.hpp"

namespace psr {
namespace {

// Seconds since local midnight as the C library sees them now, in cycles. From the same
// clock as the machine's: time() reads a coarser one, which may lag it across a second.
Cycles library_cycles_since_midnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return static_cast<Cycles>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) *
         kCyclesPerSecond;
}

TEST(TerminalMachineTime, LocalMidnightFollowsTheTimeZone) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous != nullptr ? previous : "";
  for (const char* zone : {"UTC0", "XST-5:30", "YST+11"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    TerminalMachine machine;
    const Cycles before = library_cycles_since_midnight();
    const Cycles since_midnight = machine.cycles_since_local_midnight();
    const Cycles after = library_cycles_since_midnight() + kCyclesPerSecond;
    // Across midnight `after` wraps below `before`; then either side holds.
    if (before <= after) {
      EXPECT_GE(since_midnight, before);
      EXPECT_LT(since_midnight, after);
    }
    EXPECT_LT(since_midnight, 86400 * kCyclesPerSecond);
  }
  if (previous != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(TerminalMachineTime, MonotonicCyclesCountFromConstruction) {
  using std::chrono::steady_clock;
  const auto cycles_in = [](steady_clock::duration span) {
    return static_cast<Cycles>(std::chrono::nanoseconds(span).count()) * kCyclesPerSecond /
           1'000'000'000;
  };
  const auto before_construction = steady_clock::now();
  TerminalMachine machine;
  const auto after_construction = steady_clock::now();
  // Only lets the count grow well past a cycle: the bounds below are read from the same
  // clock around it, so a slow machine widens them and decides nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto before_reading = steady_clock::now();
  const Cycles now = machine.now();
  const auto after_reading = steady_clock::now();
  // The same clock, so the count lies between the shortest and longest span it can cover.
  EXPECT_GE(now, cycles_in(before_reading - after_construction));
  EXPECT_LE(now, cycles_in(after_reading - before_construction) + 1);
}

TEST(HostFacts, TakeOnlyTheNamedSettingsByExactNameAndAskForTheMemory) {
  setenv("PSR_TEST_SETTING", "Yes", 1);
  setenv("psr_test_setting", "No", 1);
  setenv("PSR_OTHER_SETTING", "No", 1);
  constexpr std::string_view kNames[] = {"PSR_TEST_SETTING", "PSR_UNSET_SETTING"};
  const SystemFacts facts = posix::host_facts(640 * 1024, kNames);
  EXPECT_EQ(facts.environment,
            (std::map<std::string, std::string, std::less<>>{{"PSR_TEST_SETTING", "Yes"}}));
  EXPECT_TRUE(facts.memory_available);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // they report it as an error
  EXPECT_FALSE(posix::host_facts(std::size_t{1} << 62, {}).memory_available);
#endif
  unsetenv("PSR_TEST_SETTING");
  unsetenv("psr_test_setting");
  unsetenv("PSR_OTHER_SETTING");
}

// Where the desktop has no message bus, the libraries are told there is none rather than
// start one that would outlive the game; a bus that is there is left as it is.
TEST(SessionBus, NoneStartedWhereThereIsNone) {
  const struct {
    std::optional<std::string_view> address;
    bool user_bus_exists;
    std::optional<std::string_view> want;
  } cases[] = {
      {std::nullopt, false, "disabled:"},
      {std::nullopt, true, std::nullopt},
      {"unix:path=/run/user/1000/bus", false, std::nullopt},
      {"", false, "disabled:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix::session_bus_address_override(c.address, c.user_bus_exists), c.want)
        << c.address.value_or("(unset)") << ", user bus " << c.user_bus_exists;
  }
}

}  // namespace
}  // namespace psr
