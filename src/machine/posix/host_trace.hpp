#pragma once
// The host's trace: an opt-in record of the failures the program carries on through (a
// write to the terminal refused, the terminal's size not told, the window's picture not
// shown, an audio device that did not open or a server lost), so that a player can send
// what went wrong. Off unless the PSR_TRACE setting names a file: nothing is opened or
// written anywhere otherwise.
//
// Each failure is one line appended to the file: the machine time in seconds, what failed
// and why ("12.345678 s: writing to the terminal: Input/output error"). The same failure
// again right after is counted rather than written again, so that one that repeats at
// every frame cannot fill a disk; the count is written, at the last repeat's time, when
// another failure comes or the trace closes.
//
// The file is opened for appending, never through a symbolic link nor as anything but a
// regular file (a FIFO or a device is someone else's to read), and made readable and
// writable by its owner only; its path comes from the setting and nowhere else.
//
// One per process, like the terminal's restore: every part of the host that meets a
// failure writes to it without being handed it. Written only from the program's thread;
// the audio output's threads hand theirs over through a TraceRing.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "machine/cycles.hpp"

namespace psr::posix {

// An open trace file. Not copyable; closes on destruction.
class TraceFile {
 public:
  // Opens `path` as above, or says why it cannot be.
  static Result<TraceFile> open(const std::string& path);
  TraceFile(TraceFile&& other) noexcept;
  TraceFile& operator=(TraceFile&&) = delete;
  ~TraceFile();

  void write(Cycles at, std::string_view what, std::string_view why);

 private:
  explicit TraceFile(int fd) : fd_(fd) {}
  void write_line(const std::string& line);
  void write_repeats();

  int fd_ = -1;
  std::string last_what_;
  std::string last_why_;
  long repeats_ = 0;  // of the last line, not written
  Cycles repeated_at_ = 0;
};

// Opens the process's trace where `path` names a file (the setting's value; nothing or an
// empty value is off), or says why it cannot be, for a message of its own.
Result<> start_trace(const std::optional<std::string>& path);
// Writes one failure to the process's trace, if there is one.
void trace(Cycles at, std::string_view what, std::string_view why);
// The same, why given as an errno value.
void trace_error(Cycles at, std::string_view what, int error_number);

}  // namespace psr::posix
