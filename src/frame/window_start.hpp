#pragma once
// The program in a window of its own: the font read, the window opened, the game run, and
// its last screen left in the window until the player closes it or presses a key.
#include <optional>
#include <string>

#include "machine/system_facts.hpp"
#include "machine/text_mode/picture_fit.hpp"

namespace psr {

struct WindowRequest {
  std::optional<std::string> font_path;  // the console font; the system's own when not given
  PictureShape shape = PictureShape::SquareDots;
};

// The process's exit status. When no font can be read or no window opened, says why in
// one line on standard error and answers 1.
int run_in_window(const WindowRequest& request, const SystemFacts& facts);

}  // namespace psr
