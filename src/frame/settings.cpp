/*
 * Reduces an environment value to yes, no or not given by its first letter, and keeps the keyboard
 * setting for the game.
 */
#include "frame/settings.hpp"

namespace psr {

Setting setting_value(const std::optional<std::string>& value) {
  // Must come before the switch, which needs a first letter to look at.
  if (!value || value->empty()) return Setting::NotGiven;
  switch ((*value)[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return Setting::Yes;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      return Setting::No;
    default:
      return Setting::NotGiven;
  }
}

Settings read_settings(const SystemFacts& facts) {
  return {.enhanced_keyboard = setting_value(facts.setting("101KEY"))};
}

}  // namespace psr
