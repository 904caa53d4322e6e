#pragma once
// The facts of an ordinary system for tests: a current version, memory to spare, no
// settings, and standard output kept in `standard_output` when one is given.
#include <string>

#include "machine/system_facts.hpp"

namespace psr::test {

inline SystemFacts plain_facts(std::string* standard_output = nullptr) {
  SystemFacts facts;
  facts.os_major_version = 6;
  facts.memory_available = true;
  facts.write_standard_output = [standard_output](std::string_view text) {
    if (standard_output != nullptr) *standard_output += text;
  };
  return facts;
}

}  // namespace psr::test
