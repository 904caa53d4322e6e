#include "machine/posix/raw_terminal.hpp"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace psr::posix {
namespace {

// Written once before `g_saved_valid` is published; only read afterwards, also from
// signal handlers, which is why it lives here and not in an object.
struct termios g_saved_mode {};
int g_saved_fd = -1;
std::atomic<bool> g_saved_valid{false};
std::atomic<bool> g_discard_unread_input{true};

int set_mode(int fd, int when, const struct termios& mode) noexcept {
  int result;
  do {
    result = tcsetattr(fd, when, &mode);
  } while (result != 0 && errno == EINTR);
  return result;
}

struct termios raw_from(const struct termios& found) noexcept {
  struct termios raw = found;
  raw.c_iflag &=
      ~tcflag_t{IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY};
  raw.c_lflag &= ~tcflag_t{ECHO | ECHONL | ICANON | ISIG | IEXTEN};
  raw.c_cflag &= ~tcflag_t{CSIZE | PARENB};
  raw.c_cflag |= tcflag_t{CS8};
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

bool take_raw_mode(int fd) noexcept {
  struct termios found {};
  if (tcgetattr(fd, &found) != 0) return false;
  g_saved_valid.store(false);
  g_saved_mode = found;
  g_saved_fd = fd;
  g_saved_valid.store(true);
  return reapply_raw_mode();
}

bool reapply_raw_mode() noexcept {
  if (!g_saved_valid.load()) return false;
  g_discard_unread_input.store(true);
  return set_mode(g_saved_fd, TCSANOW, raw_from(g_saved_mode)) == 0;
}

void leave_raw_mode() noexcept {
  if (!g_saved_valid.load()) return;
  const int saved_errno = errno;
  // Not TCSAFLUSH: it waits for the output to drain, which a terminal that stopped
  // reading never lets happen. Output is processed alike in both modes, so nothing
  // written before depends on the moment of the change.
  set_mode(g_saved_fd, TCSANOW, g_saved_mode);
  if (g_discard_unread_input.load()) tcflush(g_saved_fd, TCIFLUSH);
  errno = saved_errno;
}

void keep_unread_input_on_leave() noexcept {
  g_discard_unread_input.store(false);
}

bool raw_mode_in_effect() noexcept {
  if (!g_saved_valid.load()) return false;
  const int saved_errno = errno;
  struct termios now {};
  const bool read = tcgetattr(g_saved_fd, &now) == 0;
  errno = saved_errno;
  // The control flags are left out: a serial line may keep its own for what it cannot do.
  const struct termios raw = raw_from(g_saved_mode);
  return read && now.c_iflag == raw.c_iflag && now.c_lflag == raw.c_lflag &&
         now.c_cc[VMIN] == raw.c_cc[VMIN] && now.c_cc[VTIME] == raw.c_cc[VTIME];
}

std::optional<TerminalSize> window_size(int fd) noexcept {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace psr::posix
