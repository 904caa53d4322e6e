#pragma once
// Texts are byte strings in code page 437, held by value. Every byte is a character: none
// is ever interpreted as a control code.
#include <cstddef>
#include <string>

namespace psr {

using Text = std::string;

// The longest text the system accepts (error 15 beyond it).
inline constexpr std::size_t kMaxTextBytes = 32750;

}  // namespace psr
