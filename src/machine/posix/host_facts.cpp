/*
 * Gathers what the start needs to know of the host into one SystemFacts value, by calling the
 * host_system functions.
 */
#include "machine/posix/host_facts.hpp"

#include <string>

#include "machine/posix/host_system.hpp"

namespace psr::posix {

SystemFacts host_facts(std::size_t memory_need, std::span<const std::string_view> settings) {
  SystemFacts facts;
  facts.os_major_version = os_major_version();
  facts.memory_available = memory_available(memory_need);
  for (std::string_view name : settings) {
    // Copied because getenv() needs a terminated string. An unset name gets no entry; one set to
    // nothing keeps an empty value.
    if (std::optional<std::string> value = environment(std::string(name).c_str())) {
      facts.environment.emplace(name, std::move(*value));
    }
  }
  facts.write_standard_output = [](std::string_view text) { write_standard_output(text); };
  return facts;
}

}  // namespace psr::posix
