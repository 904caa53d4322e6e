#pragma once
// The built program in a window on a display server of the test's own (Xvfb), its
// pictures read back from the file its test hook writes, keys typed with xdotool.
//
// Time: every wait is bounded by a timeout and looks again every few milliseconds; a
// passing wait returns as soon as what it waits for is there. One thread; not copyable.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/text_mode/pixel_renderer.hpp"

namespace psr::e2e {

// A virtual X display for one test, on a free display number.
class XvfbDisplay {
 public:
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool started() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"
  // Ends the server, as when the X session ends under its clients.
  void end();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

struct WindowSessionOptions {
  std::vector<std::string> arguments = {"--window"};
  // Changes to the child's environment: a value sets, nothing unsets. Before these,
  // DISPLAY is the test's display, WAYLAND_DISPLAY is unset, SDL_AUDIODRIVER is dummy and
  // the frame file is set.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
};

class WindowSession {
 public:
  WindowSession(const XvfbDisplay& display, const WindowSessionOptions& options = {});
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The last picture the program wrote, if any yet.
  std::optional<PixelFrame> frame() const;
  // Waits until the last picture satisfies `test`; the picture it found, or nothing.
  std::optional<PixelFrame> wait_for_frame(const std::function<bool(const PixelFrame&)>& test,
                                           std::chrono::milliseconds timeout = kTimeout);

  // What the window shows on the display, read back with xwd: its 720 x 400 pixels, when
  // it is that size.
  std::optional<PixelFrame> window_picture();
  std::optional<PixelFrame> wait_for_window_picture(
      const std::function<bool(const PixelFrame&)>& test,
      std::chrono::milliseconds timeout = kTimeout);

  // Types keys into the window with xdotool (its key names: "y", "space", "ctrl+Pause").
  bool type(const std::string& keys);
  // Asks the window to close, as a window manager's close button does.
  bool close_window();
  // Takes the window away as another program can: destroys it, or has its client's
  // connection cut.
  bool destroy_window();
  bool cut_window_client();

  // The raw wait status once the program has ended, or nothing within the timeout.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = kTimeout);
  std::string standard_error() const;

  static constexpr std::chrono::milliseconds kTimeout{15'000};

 private:
  std::optional<unsigned long> window_id();

  std::string display_;
  std::string frame_path_;
  std::string error_path_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace psr::e2e
