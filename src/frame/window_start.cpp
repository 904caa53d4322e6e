/*
 * Prepares the window machine in two steps that can each fail: reading the font, then opening the
 * window. A failure prints its reason and gives a null pointer, so the caller gets either an
 * opened machine or nothing.
 */
#include "frame/window_start.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/result.hpp"
#include "machine/window/font_loading.hpp"
#include "machine/window/window_machine.hpp"

namespace psr {
namespace {

// Tests read every picture the window shows from the file this names.
constexpr const char* kFrameFileVariable = "PSR_TEST_FRAME_FILE";

std::unique_ptr<WindowMachine> refuse(const std::string& line) {
  std::fprintf(stderr, "psr: %s\n", line.c_str());
  return nullptr;
}

}  // namespace

std::unique_ptr<WindowMachine> open_window_machine(const WindowRequest& request) {
  TextModeFontLoad load = load_text_mode_font(request.font_path);
  if (!load.font) {
    const std::string& why = load.font.error();
    // A font asked for by name is not replaced by another here; the advice to install one is given
    // only when none was named.
    if (request.font_path) return refuse("cannot use the font " + load.path + ": " + why);
    return refuse("no console font could be read (" + load.path + ": " + why +
                  "); install console-data or name a font with --font");
  }
  WindowOptions options;
  options.shape = request.shape;
  if (const char* frame_file = std::getenv(kFrameFileVariable)) options.frame_file = frame_file;
  // The font is moved out of `load`, so load.font must not be used after this.
  auto machine = std::make_unique<WindowMachine>(std::move(*load.font), options);
  // On failure the returning function destroys the machine through its unique_ptr.
  if (const Result<> opened = machine->open(); !opened) return refuse(opened.error());
  return machine;
}

}  // namespace psr
