#pragma once
// The pitches of the music notation: the timer divisor of each semitone in octave 0
// (a tone sounds at 1,193,180 / divisor Hz). In octave k the divisor is shifted right by
// k bits. The scale is not equal-tempered: its natural notes stand in simple ratios to
// C = 66 Hz (D 9/8, E 5/4, F 4/3, G 3/2, A 5/3, B 15/8), and the divisors are used as
// they stand.
#include <array>
#include <cstdint>

namespace psr {

inline constexpr std::array<std::uint16_t, 12> kOctaveZeroDivisors = {
    18078,  // C        66.00 Hz
    17016,  // C sharp  70.12
    16070,  // D        74.25
    15225,  // D sharp  78.37
    14463,  // E        82.50
    13559,  // F        88.00
    12761,  // F sharp  93.50
    12052,  // G        99.00
    11418,  // G sharp 104.50
    10847,  // A       110.00
    10220,  // A sharp 116.75
    9642,   // B       123.75
};

inline constexpr std::uint16_t kHighestOctave = 6;

// Semitone 0-11 in octave 0-6.
constexpr std::uint16_t pitch_divisor(unsigned semitone, unsigned octave) {
  return static_cast<std::uint16_t>(kOctaveZeroDivisors[semitone] >> octave);
}

}  // namespace psr
