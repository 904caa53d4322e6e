#include "machine/posix/terminal_restore.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "machine/posix/raw_terminal.hpp"

namespace psr::posix {
namespace {

// Synchronized output ended first: a frame cut short by a signal must not leave the
// terminal holding back its display. Every part starts with ESC, which also cancels any
// control sequence the interrupted frame left half written.
constexpr std::string_view kEndFrame = "\x1b[?2026l";
constexpr std::string_view kPopKittyFlags = "\x1b[<u";
constexpr std::string_view kResetModes = "\x1b[0m\x1b[?7h";
constexpr std::string_view kShowCursor = "\x1b[?25h";

std::atomic<bool> g_held{false};
std::atomic<int> g_output_fd{-1};
std::atomic<int> g_saved_stderr_fd{-1};
std::atomic<bool> g_kitty_pushed{false};
// Row in the high half, column in the low half, so that a handler never sees a torn pair.
std::atomic<std::uint32_t> g_cursor{(1U << 16) | 1U};

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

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

void arm_terminal_restore(int output_fd, int saved_stderr_fd) noexcept {
  g_output_fd.store(output_fd);
  g_saved_stderr_fd.store(saved_stderr_fd);
  g_kitty_pushed.store(false);
  g_held.store(true);
}

void set_restore_kitty_pushed(bool pushed) noexcept {
  g_kitty_pushed.store(pushed);
}

void set_restore_cursor(int row, int column) noexcept {
  const auto clamp = [](int value) {
    return static_cast<std::uint32_t>(value < 1 ? 1 : value > 0xFFFF ? 0xFFFF : value);
  };
  g_cursor.store((clamp(row) << 16) | clamp(column));
}

bool terminal_held() noexcept {
  return g_held.load();
}

int point_stderr_away() noexcept {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer build keeps standard error: its reports are the point of the build.
  return -1;
#else
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) return -1;
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0 || dup2(null_fd, STDERR_FILENO) < 0) {
    if (null_fd >= 0) close(null_fd);
    close(saved);
    return -1;
  }
  close(null_fd);
  return saved;
#endif
}

bool restore_terminal() noexcept {
  if (!g_held.exchange(false)) return false;
  const int saved_errno = errno;

  char bytes[64];
  std::size_t size = put(bytes, kEndFrame);
  if (g_kitty_pushed.exchange(false)) size += put(bytes + size, kPopKittyFlags);
  size += put(bytes + size, kResetModes);
  const std::uint32_t cursor = g_cursor.load();
  size += put(bytes + size, "\x1b[");
  size += put_decimal(bytes + size, cursor >> 16);
  bytes[size++] = ';';
  size += put_decimal(bytes + size, cursor & 0xFFFF);
  bytes[size++] = 'H';
  size += put(bytes + size, kShowCursor);
  write_fully(g_output_fd.load(), bytes, size);

  leave_raw_mode();

  const int saved_stderr = g_saved_stderr_fd.exchange(-1);
  if (saved_stderr >= 0) {
    while (dup2(saved_stderr, STDERR_FILENO) < 0 && errno == EINTR) {
    }
    close(saved_stderr);
  }
  errno = saved_errno;
  return true;
}

}  // namespace psr::posix
