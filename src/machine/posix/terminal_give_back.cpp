#include "machine/posix/terminal_give_back.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "machine/posix/raw_terminal.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#define PSR_SANITIZED 1
#endif

namespace psr::posix {
namespace {

// The longest the give-back waits for a terminal that takes no bytes (flow-controlled, a
// hung multiplexer). Past it the bytes are dropped: the line discipline is still put back
// and a signal still ends the process.
constexpr std::int64_t kGiveBackWriteLimitMs = 500;
// How long a give-back on another thread waits for a take to be armed, or for the first
// give-back to finish.
constexpr int kConcurrentGiveBackWaitMs = 2 * kGiveBackWriteLimitMs;

enum TakeState : int { kFree, kTaking, kTaken, kGivingBack };
std::atomic<int> g_state{kFree};
// The thread between begin_terminal_take() and arm_terminal_give_back().
std::atomic<pid_t> g_taking_thread{0};
std::atomic<int> g_output_fd{-1};
std::atomic<int> g_saved_stderr_fd{-1};
std::atomic<bool> g_kitty_pushed{false};
std::atomic<const OpenClose*> g_through_multiplexer{nullptr};
std::array<std::atomic<ModeFound>, kGameModes.size()> g_modes_found{};
// Row in the high half, column in the low half, so that a handler never sees a torn pair.
std::atomic<std::uint32_t> g_cursor{(1U << 16) | 1U};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<ModeFound>::is_always_lock_free);

// Appends the decimal digits of `value` (0..65535); no library call, for signal handlers.
std::size_t put_decimal(char* out, std::uint32_t value) noexcept {
  char digits[5];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < sizeof digits);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

std::size_t put(char* out, std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
  return text.size();
}

std::int64_t monotonic_ms() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

// Writes what the terminal takes within `limit_ms`, never blocking in write() itself:
// the descriptor is made non-blocking meanwhile (its flags are shared with the shell, so
// they are put back). True when all of it went out.
bool write_within(int fd, const char* data, std::size_t size, std::int64_t limit_ms) noexcept {
  const int flags = fcntl(fd, F_GETFL);
  const bool made_non_blocking =
      flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
  const std::int64_t deadline_ms = monotonic_ms() + limit_ms;
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written >= 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    const std::int64_t left_ms = deadline_ms - monotonic_ms();
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || left_ms <= 0) break;
    pollfd room{fd, POLLOUT, 0};
    poll(&room, 1, static_cast<int>(left_ms));
  }
  if (made_non_blocking) fcntl(fd, F_SETFL, flags);
  return size == 0;
}

// Whether another thread is in the middle of a take or of a give-back.
bool busy_elsewhere(int state) noexcept {
  return state == kGivingBack || (state == kTaking && g_taking_thread.load() != gettid());
}

// Waits while another thread takes the terminal or gives it back; the state found then.
int wait_for_other_threads() noexcept {
  const timespec pause{0, 1'000'000};
  int state = g_state.load();
  for (int waited_ms = 0; waited_ms < kConcurrentGiveBackWaitMs && busy_elsewhere(state);
       ++waited_ms) {
    nanosleep(&pause, nullptr);
    state = g_state.load();
  }
  return state;
}

#ifdef PSR_SANITIZED
// A sanitizer's reports are the point of its build: while standard error is pointed
// away from the display, they go where it went.
void send_sanitizer_reports_to(int fd) noexcept {
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}
#else
void send_sanitizer_reports_to(int) noexcept {}
#endif

}  // namespace

bool write_fully(int fd, const char* data, unsigned long size) noexcept {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Someone left the terminal non-blocking; give it a moment to take more.
        const timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<unsigned long>(written);
  }
  return true;
}

void begin_terminal_take() noexcept {
  g_taking_thread.store(gettid());
  int found = kFree;
  g_state.compare_exchange_strong(found, kTaking);
}

void arm_terminal_give_back(int output_fd, int saved_stderr_fd) noexcept {
  g_output_fd.store(output_fd);
  g_saved_stderr_fd.store(saved_stderr_fd);
  g_kitty_pushed.store(false);
  g_through_multiplexer.store(nullptr);
  g_state.store(kTaken);
}

void set_give_back_kitty_pushed(bool pushed) noexcept {
  g_kitty_pushed.store(pushed);
}

void set_give_back_through_multiplexer(const OpenClose* asked) noexcept {
  g_through_multiplexer.store(asked);
}

void set_give_back_mode(GameMode mode, ModeFound found) noexcept {
  for (std::size_t i = 0; i < kGameModes.size(); ++i) {
    if (kGameModes[i].mode == mode) g_modes_found[i].store(found);
  }
}

void set_give_back_cursor(int row, int column) noexcept {
  const auto clamp = [](int value) {
    return static_cast<std::uint32_t>(value < 1 ? 1 : value > 0xFFFF ? 0xFFFF : value);
  };
  g_cursor.store((clamp(row) << 16) | clamp(column));
}

bool terminal_taken() noexcept {
  return g_state.load() == kTaken;
}

int point_stderr_away() noexcept {
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) return -1;
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0 || dup2(null_fd, STDERR_FILENO) < 0) {
    if (null_fd >= 0) close(null_fd);
    close(saved);
    return -1;
  }
  close(null_fd);
  send_sanitizer_reports_to(saved);
  return saved;
}

bool give_back_terminal() noexcept {
  const int saved_errno = errno;
  // No signal may cut the give-back short: one that ends the process would find nothing
  // taken and end it with the terminal half given back.
  sigset_t all{};
  sigfillset(&all);
  sigset_t previous_mask{};
  pthread_sigmask(SIG_BLOCK, &all, &previous_mask);
  // Another thread taking the terminal is about to have it: given back once it is armed.
  // Another thread giving it back: the caller may end the process once it is done.
  int found = wait_for_other_threads();
  if (found == kTaking && g_state.compare_exchange_strong(found, kGivingBack)) {
    // The take was cut short, on this thread (or given up waiting for on another): only
    // the line discipline may have changed.
    if (raw_mode_in_effect()) leave_raw_mode();
    g_state.store(kFree);
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    errno = saved_errno;
    return true;
  }
  if (found != kTaken || !g_state.compare_exchange_strong(found, kGivingBack)) {
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    errno = saved_errno;
    return false;
  }

  // Synchronized output ended first: a frame cut short by a signal must not leave the
  // terminal holding back its display. Every part starts with ESC, which also cancels any
  // control sequence the interrupted frame left half written.
  char bytes[128];
  std::size_t size = put(bytes, kSynchronizedOutput.close);
  if (g_kitty_pushed.exchange(false)) size += put(bytes + size, kKittyKeyboardFlags.close);
  size += put(bytes + size, kDefaultAttributes);
  const std::uint32_t cursor = g_cursor.load();
  if (const OpenClose* asked = g_through_multiplexer.exchange(nullptr)) {
    size += put(bytes + size, asked->close);
  }
  size += put(bytes + size, "\x1b[");
  size += put_decimal(bytes + size, cursor >> 16);
  bytes[size++] = ';';
  size += put_decimal(bytes + size, cursor & 0xFFFF);
  bytes[size++] = 'H';
  for (std::size_t i = 0; i < kGameModes.size(); ++i) {
    const ModeBytes& mode = kGameModes[i];
    switch (g_modes_found[i].load()) {
      case ModeFound::Unknown:
        size += put(bytes + size, mode.default_set ? mode.set : mode.reset);
        break;
      case ModeFound::Set:
        size += put(bytes + size, mode.set);
        break;
      case ModeFound::Reset:
        size += put(bytes + size, mode.reset);
        break;
      case ModeFound::Fixed:
        break;
    }
  }
  write_within(g_output_fd.load(), bytes, size, kGiveBackWriteLimitMs);

  leave_raw_mode();

  const int saved_stderr = g_saved_stderr_fd.exchange(-1);
  if (saved_stderr >= 0) {
    while (dup2(saved_stderr, STDERR_FILENO) < 0 && errno == EINTR) {
    }
    send_sanitizer_reports_to(STDERR_FILENO);
    close(saved_stderr);
  }
  g_state.store(kFree);
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  errno = saved_errno;
  return true;
}

}  // namespace psr::posix
