#pragma once
// SystemFacts: what the program asks of the system once, at start, before it takes the
// display over: the operating system's version, whether its memory can be had, the
// environment settings and where the refusal texts go. A plain value, so that a test
// builds one in a line and nothing after the start holds on to the system.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace psr {

struct SystemFacts {
  int os_major_version = 0;
  // Whether the address space the program needs can be had.
  bool memory_available = false;
  // The environment, by exact name.
  std::map<std::string, std::string, std::less<>> environment;
  // Writes to the process's standard output.
  std::function<void(std::string_view)> write_standard_output;

  std::optional<std::string> setting(std::string_view name) const {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  }
};

}  // namespace psr
