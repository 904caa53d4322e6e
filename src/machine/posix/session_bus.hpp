#pragma once
// The libraries the program loads (SDL, the audio server's client) look for the desktop's
// message bus. On an X display that has none, looking starts one: dbus-launch and a bus
// daemon, which outlive the program. A process of the player's left behind by a game is a
// fault, and the game needs no bus: where none is to be found, the libraries are told there
// is none, so that they give up at once.
//
// Process-wide: called at the start of main(), before any thread and any library.
#include <optional>
#include <string_view>

namespace psr::posix {

// What the bus address must say, given what it says now (nothing: not set) and whether the
// user's own bus (the runtime directory's "bus") is there; nothing when it must be left.
std::optional<std::string_view> session_bus_address_override(
    std::optional<std::string_view> address, bool user_bus_exists);

// Applies the override to this process's environment.
void keep_libraries_from_starting_a_session_bus();

}  // namespace psr::posix
