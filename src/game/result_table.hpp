#pragma once
// What a turn shows: the outcome table (one row per pick and outcome, with the computer's
// pick that follows from them, the verdict, the tune and the pause) and where the three
// lines of a result screen stand (rows and columns are 1-based).
#include <cstdint>
#include <string_view>

#include "game/choice.hpp"
#include "game/game_texts.hpp"

namespace psr {

inline constexpr std::string_view kWinTune = "MF O3 L6 C C C L4 < G L6 > E E E C";
inline constexpr std::string_view kLoseTune =
    "MF O1 L4 G G L8 G L4 G L4 B- L8 A L4 A L6 G L4 G L6 F+ L4 G";

struct ResultRow {
  Choice pick;
  Outcome outcome;
  Choice computer_pick;
  std::string_view verdict;
  bool smile;                   // the smiling face (code 1) follows the verdict
  std::string_view tune;        // a tie plays the opening tune
  double pause_length_seconds;  // cut short by a key press
};

// The win verdicts and "No Winner!!! " end with the space before the face; the lose
// verdicts have nothing after them. The lower-case "rock" of the Paper win is as shown.
inline constexpr ResultRow kResultRows[] = {
    {Choice::Paper, Outcome::Win, Choice::Rock, "Paper wraps rock... You WON!!! ", true, kWinTune,
     1.0},
    {Choice::Paper, Outcome::Lose, Choice::Scissors, "Scissors cut Paper... please try again...",
     false, kLoseTune, 2.0},
    {Choice::Paper, Outcome::Tie, Choice::Paper, "No Winner!!! ", true, kOpeningTune, 1.0},
    {Choice::Scissors, Outcome::Win, Choice::Paper, "Scissors cut Paper... You WON!!! ", true,
     kWinTune, 1.0},
    {Choice::Scissors, Outcome::Lose, Choice::Rock, "Rock breaks Scissors... please try again...",
     false, kLoseTune, 2.0},
    {Choice::Scissors, Outcome::Tie, Choice::Scissors, "No Winner!!! ", true, kOpeningTune, 1.0},
    {Choice::Rock, Outcome::Win, Choice::Scissors, "Rock breaks Scissors... You WON!!! ", true,
     kWinTune, 1.0},
    {Choice::Rock, Outcome::Lose, Choice::Paper, "Paper wraps Rock... please try again...", false,
     kLoseTune, 2.0},
    {Choice::Rock, Outcome::Tie, Choice::Rock, "No Winner!!! ", true, kOpeningTune, 1.0},
};

// The two name lines, indexed by Choice; a tie screen builds them from the tie name.
inline constexpr std::string_view kPlayerPickLines[] = {
    "You chose Paper...", "You chose Scissors...", "You chose Rock..."};
inline constexpr std::string_view kComputerPickLines[] = {
    "The computer chose Paper...", "The computer chose Scissors...", "The computer chose Rock..."};
inline constexpr std::string_view kPlayerPickPrefix = "You chose ";
inline constexpr std::string_view kComputerPickPrefix = "The computer chose ";
inline constexpr std::string_view kNameSuffix = "...";

struct LinePosition {
  std::int16_t row;
  std::int16_t column;
};
inline constexpr LinePosition kPlayerPickAt = {8, 3};
inline constexpr LinePosition kComputerPickAt = {10, 4};
inline constexpr LinePosition kVerdictAt = {12, 5};

inline constexpr std::int16_t kSmileCode = 1;

}  // namespace psr
