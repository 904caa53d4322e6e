#include "machine/posix/host_trace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

#include "machine/posix/terminal_give_back.hpp"

namespace psr::posix {
namespace {

// The process's trace, set once at start on the program's thread.
std::optional<TraceFile>& process_trace() {
  static std::optional<TraceFile> trace;
  return trace;
}

std::string time_of(Cycles at) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIu64 ".%06" PRIu64 " s", at / kCyclesPerSecond,
                at % kCyclesPerSecond * 1'000'000 / kCyclesPerSecond);
  return text;
}

}  // namespace

Result<TraceFile> TraceFile::open(const std::string& path) {
  // Without waiting: a FIFO that no one reads would hold the start up.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    return Result<TraceFile>::failure(errno == ELOOP ? "it is a symbolic link"
                                                     : std::strerror(errno));
  }
  TraceFile file(fd);
  // Only a file: a FIFO or a device is someone else's to read.
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return Result<TraceFile>::failure("it is not a regular file");
  }
  return file;
}

TraceFile::TraceFile(TraceFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      last_what_(std::move(other.last_what_)),
      last_why_(std::move(other.last_why_)),
      repeats_(std::exchange(other.repeats_, 0)),
      repeated_at_(other.repeated_at_) {}

TraceFile::~TraceFile() {
  write_repeats();
  if (fd_ >= 0) close(fd_);
}

void TraceFile::write(Cycles at, std::string_view what, std::string_view why) {
  if (what == last_what_ && why == last_why_) {
    ++repeats_;
    repeated_at_ = at;
    return;
  }
  write_repeats();
  last_what_ = what;
  last_why_ = why;
  repeats_ = 0;
  write_line(time_of(at) + ": " + last_what_ + (why.empty() ? "" : ": " + last_why_) + "\n");
}

void TraceFile::write_repeats() {
  if (repeats_ == 0) return;
  write_line(time_of(repeated_at_) + ": the line before came again (" + std::to_string(repeats_) +
             (repeats_ == 1 ? " time)\n" : " times)\n"));
  repeats_ = 0;
}

void TraceFile::write_line(const std::string& line) {
  // A trace that cannot be written is given up on: there is nowhere left to say so.
  if (fd_ >= 0 && !write_fully(fd_, line.data(), line.size())) {
    close(fd_);
    fd_ = -1;
  }
}

Result<> start_trace(const std::optional<std::string>& path) {
  if (!path || path->empty()) return Done{};
  Result<TraceFile> file = TraceFile::open(*path);
  if (!file) return Result<>::failure("cannot write the trace to " + *path + ": " + file.error());
  process_trace().emplace(std::move(*file));
  return Done{};
}

void trace(Cycles at, std::string_view what, std::string_view why) {
  if (std::optional<TraceFile>& file = process_trace()) file->write(at, what, why);
}

void trace_error(Cycles at, std::string_view what, int error_number) {
  if (process_trace()) trace(at, what, std::strerror(error_number));
}

}  // namespace psr::posix
