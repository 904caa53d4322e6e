#pragma once
// The browser's names of the keys' places (KeyboardEvent.code, "KeyA", "F1", "AltRight")
// as USB HID usages on the keyboard page, which is how the keys by place (KeyPlaces) know
// them. The names are the keyboard's physical positions, whatever the layout types there.
//
// Pure; any thread.
#include <optional>
#include <string_view>

#include "machine/text_mode/key_places.hpp"

namespace psr::web {

// Nothing for a name that no key of the PC's keyboard has a place for (media keys, the
// browser's own, "Unidentified").
std::optional<KeyUsage> usage_of_code(std::string_view code);

}  // namespace psr::web
