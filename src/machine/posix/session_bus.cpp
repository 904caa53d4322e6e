/*
 * Decides whether the bus address must be replaced, apart from the environment, and then applies
 * the decision to it.
 */
#include "machine/posix/session_bus.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace psr::posix {

std::optional<std::string_view> session_bus_address_override(
    std::optional<std::string_view> address, bool user_bus_exists) {
  // An empty address counts as not set; a real one, or the user's own bus, leaves the environment
  // as it is.
  if ((address && !address->empty()) || user_bus_exists) return std::nullopt;
  // The message bus library's own word for "there is no bus here".
  return "disabled:";
}

void keep_libraries_from_starting_a_session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus {};
  // Only a socket counts as the bus: a plain file of that name does not.
  const bool user_bus_exists = runtime_dir != nullptr && *runtime_dir != '\0' &&
                               stat((std::string(runtime_dir) + "/bus").c_str(), &bus) == 0 &&
                               S_ISSOCK(bus.st_mode);
  const std::optional<std::string_view> override = session_bus_address_override(
      address != nullptr ? std::optional<std::string_view>(address) : std::nullopt,
      user_bus_exists);
  // Overwrites, because the variable may be set but empty.
  if (override) setenv("DBUS_SESSION_BUS_ADDRESS", std::string(*override).c_str(), 1);
}

}  // namespace psr::posix
