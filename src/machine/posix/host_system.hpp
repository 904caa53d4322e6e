#pragma once
// What the program asks of the operating system itself, the same on every real machine.
// Any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace psr::posix {

// The kernel's major version.
int os_major_version();
// An environment setting by exact name; nothing when it is not set.
std::optional<std::string> environment(const char* name);
// Writes all of `text` to standard output; false when it cannot.
bool write_standard_output(std::string_view text);
// Whether `bytes` of address space can be had now.
bool memory_available(std::size_t bytes);

}  // namespace psr::posix
