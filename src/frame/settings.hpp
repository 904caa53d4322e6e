#pragma once
// The environment settings read at start, each by its exact name. A value whose first
// letter is T or Y (either case) is yes, F or N no, anything else not given.
//
//   "101KEY"      enhanced keyboard functions; no = the standard functions, which do not
//                 deliver the keys only an enhanced keyboard has
//   "87"          numeric coprocessor       - no effect: reals are the host's doubles
//   "CGASNOWCHK"  colour adapter snow wait  - no effect: a terminal has no such adapter
//   "VGA"         VGA without probing       - no effect: the display is always 80 x 25
//
// The host reads all four by name (kSettingNames), and PSR_TRACE besides, which names the
// trace's file and is the host's own; Settings keeps the one with an effect on the game.
#include <optional>
#include <string>

#include "machine/system_facts.hpp"

namespace psr {

enum class Setting { Yes, No, NotGiven };

struct Settings {
  Setting enhanced_keyboard = Setting::NotGiven;  // "101KEY"
};

Setting setting_value(const std::optional<std::string>& value);
Settings read_settings(const SystemFacts& facts);

}  // namespace psr
