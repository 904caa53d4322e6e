#pragma once
// The window machine made ready: the console font read and the window opened (not shown
// yet), so that the game starts only where it can be shown.
#include <memory>
#include <optional>
#include <string>

#include "machine/text_mode/picture_fit.hpp"

namespace psr {

class WindowMachine;

struct WindowRequest {
  std::optional<std::string> font_path;  // the console font; the system's own when not given
  PictureShape shape = PictureShape::SquareDots;
};

// The window machine; nothing when no font can be read or no window opened, said in one
// line on standard error.
std::unique_ptr<WindowMachine> open_window_machine(const WindowRequest& request);

}  // namespace psr
