#pragma once
// The facts of this host for the program's start.
#include <cstddef>
#include <span>
#include <string_view>

#include "machine/system_facts.hpp"

namespace psr::posix {

// Reads the kernel's major version, tries for `memory_need` bytes of address space, takes
// the environment settings named in `settings` and writes refusals to standard output.
SystemFacts host_facts(std::size_t memory_need, std::span<const std::string_view> settings);

}  // namespace psr::posix
