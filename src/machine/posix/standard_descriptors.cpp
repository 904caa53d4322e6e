/*
 * Fills closed standard descriptors with /dev/null, and tells from a descriptor's status flags
 * whether it is open for reading or writing.
 */
#include "machine/posix/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace psr::posix {

bool open_missing_standard_descriptors() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lower ones are open by now, so the lowest free number is this one.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) return false;
    // Should another number come back, dup2 puts the file on `fd` and the spare is closed.
    if (opened != fd) {
      const bool moved = dup2(opened, fd) == fd;
      close(opened);
      if (!moved) return false;
    }
  }
  return true;
}

namespace {

// A failed fcntl gives -1, which matches no mode, so both callers answer false.
int access_mode(int fd) noexcept {
  const int flags = fcntl(fd, F_GETFL);
  return flags < 0 ? -1 : flags & O_ACCMODE;
}

}  // namespace

bool open_for_reading(int fd) noexcept {
  // O_RDONLY is 0 on Linux, so modes are compared whole, not tested as bits.
  const int mode = access_mode(fd);
  return mode == O_RDONLY || mode == O_RDWR;
}

bool open_for_writing(int fd) noexcept {
  const int mode = access_mode(fd);
  return mode == O_WRONLY || mode == O_RDWR;
}

}  // namespace psr::posix
