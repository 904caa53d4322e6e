#pragma once
// The program frame: what runs before and after the game. start_program is the process
// entry on a given machine; it returns the exit status, which is always 0 once the game
// has started (the end sequence and the error report both end with 0).
#include <array>
#include <cstddef>
#include <string_view>

#include "machine/machine.hpp"
#include "machine/system_facts.hpp"

namespace psr {

// What the program needs at start, as address space it must be able to obtain: the
// stacks of the audio output's threads (8 MiB each by the system's default: the one that
// opens the device and the audio library's own), the audio library's buffers, the
// libraries loaded only when first needed (the audio server's client and SDL2, with what
// they pull in: 18 MiB), and a margin for the game's own few kilobytes. A process held
// below this would fail later, in the middle of a tune; it is refused at once.
inline constexpr std::size_t kProgramMemoryNeed = 42u << 20;

// The file the host's failures are traced to; no trace when not given.
inline constexpr std::string_view kTraceSetting = "PSR_TRACE";

// The environment settings the program reads, by exact name.
inline constexpr std::array<std::string_view, 5> kSettingNames = {"87", "CGASNOWCHK", "VGA",
                                                                  "101KEY", kTraceSetting};

int start_program(Machine& machine, const SystemFacts& facts);

}  // namespace psr
