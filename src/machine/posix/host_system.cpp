/*
 * Wraps a few system calls so that failure comes back as a plain value: zero, nothing or false.
 */
#include "machine/posix/host_system.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "machine/posix/terminal_give_back.hpp"

namespace psr::posix {

int os_major_version() {
  utsname name{};
  if (uname(&name) != 0) return 0;
  int major = 0;
  // Stops at the first character that is not a digit: "6.8.0" gives 6, and a release with no
  // leading digit gives 0.
  for (const char* digit = name.release; *digit >= '0' && *digit <= '9'; ++digit) {
    major = major * 10 + (*digit - '0');
    // Ends a long run of digits before the multiplication could overflow an int.
    if (major > 1'000'000) break;
  }
  return major;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool write_standard_output(std::string_view text) {
  return write_fully(STDOUT_FILENO, text.data(), text.size());
}

bool memory_available(std::size_t bytes) {
  // Asked, not used: nothing is touched, so the system lends it without committing pages.
  void* block = ::operator new(bytes, std::nothrow);
  ::operator delete(block);
  return block != nullptr;
}

}  // namespace psr::posix
