#pragma once
// Whether the game can be shown here at all, asked before anything is touched.
//
// It needs standard input and output on a terminal, and a terminal that can place its
// cursor: one that TERM names, and not as "dumb" (a terminal that only prints lines).
#include <optional>
#include <string_view>

namespace psr {

// Whether a terminal with this TERM (nothing: TERM unset) can place its cursor. Pure.
bool term_places_cursor(std::optional<std::string_view> term);

// Why the game cannot run here, as one line for standard error (with its line end);
// nothing when it can.
std::optional<std::string_view> terminal_refusal();

}  // namespace psr
