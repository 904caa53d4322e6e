// The terminal machine against a scripted terminal on a pseudo-terminal: the kitty
// keyboard handshake (pushed only when the terminal answers the flags query before the
// device attributes, popped on the way out, pushed again after a stop), and the
// machine's answers about time, memory and the system.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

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

constexpr std::string_view kQueries = "\x1b[?u\x1b[c";
constexpr std::string_view kPush = "\x1b[>27u";
constexpr std::string_view kPop = "\x1b[<u";
constexpr std::string_view kKittyAnswer = "\x1b[?0u";
constexpr std::string_view kDeviceAttributes = "\x1b[?62;22c";

// A terminal played by the test: it sees every byte the machine writes and answers
// what it chooses. The machine runs in a child process on the pseudo-terminal's slave,
// takes the terminal over, waits for keys until 'q' and gives it back.
class ScriptedTerminal {
 public:
  ScriptedTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      run_machine(slave);
    }
    close(slave);
  }
  ~ScriptedTerminal() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  ScriptedTerminal(const ScriptedTerminal&) = delete;
  ScriptedTerminal& operator=(const ScriptedTerminal&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  void send(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads until `wanted` appears at or after `from`; its position, or npos on timeout.
  std::size_t read_until(std::string_view wanted, std::size_t from = 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const std::size_t at = output_.find(wanted, from);
      if (at != std::string::npos) return at;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) {
        return std::string::npos;
      }
    }
  }

  // The child's wait status once it stopped or ended.
  std::optional<int> wait_status(int options) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG | options) == pid_) {
        if (!WIFSTOPPED(status)) status_ = status;
        while (read_some(0)) {
        }
        return status;
      }
      read_some(20);
    }
    return std::nullopt;
  }

 private:
  bool read_some(int timeout_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return timeout_ms > 0;
    char buffer[4096];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
  }

  struct KeyWatch final : KeyboardHandler {
    void on_key_event(const KeyEvent& event) override {
      quit = quit || event == KeyEvent::character('q');
    }
    bool quit = false;
  };

  [[noreturn]] static void run_machine(int slave) {
    if (login_tty(slave) != 0) _exit(126);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
      TerminalMachine machine;
      KeyWatch keys;
      machine.take_over();
      machine.set_keyboard_handler(&keys);
      while (!keys.quit) machine.wait_until(kForever);
      machine.set_keyboard_handler(nullptr);
      machine.give_back();
    }
    _exit(0);
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string output_;
};

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(TerminalMachineKitty, PushedWhenTheTerminalAnswersTheFlagsFirstAndPoppedAtTheEnd) {
  ScriptedTerminal terminal;
  ASSERT_TRUE(terminal.started());
  const std::size_t asked = terminal.read_until(kQueries);
  ASSERT_NE(asked, std::string::npos);
  terminal.send(std::string{kKittyAnswer} + std::string{kDeviceAttributes});
  ASSERT_NE(terminal.read_until(kPush, asked), std::string::npos);

  // Stopped, the terminal is given back with the flags popped; continued, they are
  // pushed again.
  const std::size_t before_stop = terminal.output().size();
  kill(terminal.pid(), SIGTSTP);
  const std::optional<int> stopped = terminal.wait_status(WUNTRACED);
  ASSERT_TRUE(stopped && WIFSTOPPED(*stopped));
  ASSERT_NE(terminal.read_until(kPop, before_stop), std::string::npos);
  const std::size_t before_continue = terminal.output().size();
  kill(terminal.pid(), SIGCONT);
  ASSERT_NE(terminal.read_until(kPush, before_continue), std::string::npos);

  terminal.send("\x1b[113u");  // q, as the kitty protocol reports it
  const std::optional<int> status = terminal.wait_status(0);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(count_of(terminal.output(), kPush), 2U);
  EXPECT_EQ(count_of(terminal.output(), kPop), 2U);
  EXPECT_GT(terminal.output().rfind(kPop), terminal.output().rfind(kPush));
}

TEST(TerminalMachineKitty, NothingPushedWhenOnlyTheDeviceAttributesCome) {
  ScriptedTerminal terminal;
  ASSERT_TRUE(terminal.started());
  ASSERT_NE(terminal.read_until(kQueries), std::string::npos);
  // The attributes settle it; a flags answer after them is not taken as a yes.
  terminal.send(std::string{kDeviceAttributes} + std::string{kKittyAnswer} + "q");
  const std::optional<int> status = terminal.wait_status(0);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(count_of(terminal.output(), "\x1b[>"), 0U);
  EXPECT_EQ(count_of(terminal.output(), kPop), 0U);
}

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
