#pragma once
// The game's fixed texts and where they stand (rows and columns are 1-based).
#include <cstdint>
#include <string_view>

namespace psr {

struct PlacedText {
  std::int16_t row;
  std::int16_t column;
  std::string_view text;
};

inline constexpr std::string_view kOpeningTune = "T240MFCfa>c.<a>l2C";

inline constexpr PlacedText kTitleQuestion = {
    5, 8, "Would You Like To Play The Paper-Scissors-Rock Game...?"};
inline constexpr PlacedText kPressAKey = {11, 1, "       ... Press a Key to Play"};
inline constexpr PlacedText kFarewell = {10, 5, "Thanks For Playing... Good Bye!"};

// Printed top to bottom, each line ended.
inline constexpr PlacedText kMenuLines[] = {
    {2, 19, "Welcome To The Paper, Scissors, Rock Game!"},
    {5, 17, "You pick either (P)aper, (S)cissors, or (R)ock"},
    {7, 10, "and the computer will randomly select one of the other two."},
    {9, 18, "Please press the Q key to (Q)uit at any time."},
    {11, 25, "Now, What Do You Want... "},
    {13, 30, "(P/S/R) "},
};

inline constexpr std::string_view kMenuKeys = "RPSQ";

inline constexpr std::int16_t kForeground = 15;  // bright white
inline constexpr std::int16_t kBackground = 3;   // cyan

}  // namespace psr
