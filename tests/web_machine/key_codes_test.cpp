/*
 * Checks the lookup from a browser's key code names to keyboard usage numbers, first for names
 * that have one and then for names that must give none.
 */
#include "machine/web/key_codes.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace psr::web {
namespace {

TEST(KeyCodes, NamesThePlacesAsTheKeyboardPageNumbersThem) {
  struct Row {
    std::string_view code;
    KeyUsage usage;
  };
  // Mostly the ends of runs, where a slip by one would show: KeyA to KeyZ is 4 to 29, and Digit0
  // follows the other digits at 39.
  const Row rows[] = {
      {"KeyA", 4},          {"KeyZ", 29},          {"Digit1", 30},
      {"Digit0", 39},       {"Enter", 40},         {"Escape", 41},
      {"Backspace", 42},    {"Space", 44},         {"Backquote", 53},
      {"F1", 58},           {"F12", 69},           {"ScrollLock", 71},
      {"Pause", 72},        {"ArrowUp", 82},       {"NumpadEnter", 88},
      {"Numpad0", 98},      {"NumpadDecimal", 99}, {"IntlBackslash", 100},
      {"ControlLeft", 224}, {"AltLeft", 226},      {"AltRight", 230},
      {"MetaRight", 231},
  };
  for (const Row& row : rows) EXPECT_EQ(usage_of_code(row.code), row.usage) << row.code;
}

TEST(KeyCodes, KeysThePcHasNoPlaceForHaveNoUsage) {
  // F13 lies just past the last function key listed above, and "keya" shows that case matters.
  for (const std::string_view code : {"", "Unidentified", "F13", "MediaPlayPause", "keya", "Fn"}) {
    EXPECT_EQ(usage_of_code(code), std::nullopt) << code;
  }
}

}  // namespace
}  // namespace psr::web
