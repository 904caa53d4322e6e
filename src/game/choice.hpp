#pragma once
// The player's pick and the outcome of a turn, from the player's side.
#include <cstdint>
#include <string_view>

namespace psr {

enum class Choice : std::uint8_t { Paper, Scissors, Rock };
enum class Outcome : std::uint8_t { Win, Lose, Tie };

inline constexpr std::string_view kChoiceNames[] = {"Paper", "Scissors", "Rock"};

constexpr std::string_view choice_name(Choice choice) {
  return kChoiceNames[static_cast<std::size_t>(choice)];
}

}  // namespace psr
