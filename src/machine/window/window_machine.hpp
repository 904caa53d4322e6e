#pragma once
// WindowMachine: the Machine in a window of its own, the PC's colour text mode pixel for
// pixel, on SDL2's video and events. The only place that talks to SDL's video.
//
// The host core (HostMachine) on the desktop's clock and speaker (DesktopHost) holds the
// video memory, the keyboard handler and the wait, as for the terminal machine; this
// machine adds the window. Display: the video memory is drawn by the text mode's renderer
// (9 x 16 cells, the adapter's blink) whenever the program waits and on present(), scaled
// by whole numbers into the window; the wait also wakes for the blink, and only while
// something on the screen blinks. Keys: SDL's key events, turned into the PC's codes and
// handed on inside the waits; Alt+Enter toggles full screen and is never seen by the
// program. Closing the window ends the process as a hang-up ends it on a terminal; so does
// losing it (another program destroys it, or the display's server ends), told in one line
// on standard error instead of Xlib's report.
//
// open() connects to the display and makes the window hidden; take_over() shows it;
// give_back() lets the last sound play out and leaves the last picture in the window, with the
// cursor shown, for show_until_dismissed(). One per process, used from the program's one
// thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "machine/desktop/desktop_host.hpp"
#include "machine/host/host_machine.hpp"
#include "machine/text_mode/picture_fit.hpp"
#include "machine/text_mode/pixel_renderer.hpp"
#include "machine/text_mode/text_mode_font.hpp"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;
union SDL_Event;
struct _XDisplay;  // Xlib's Display

namespace psr {

// Kept out of this header, which the program's start includes: it speaks SDL's key codes.
class WindowKeys;

// Whether the environment names a display to open a window on.
bool display_named();

struct WindowOptions {
  PictureShape shape = PictureShape::SquareDots;
  // Tests only: every new picture is also written to this file (see frame_file.hpp).
  std::optional<std::string> frame_file;
};

class WindowMachine final : private DesktopHost, public HostMachine {
 public:
  WindowMachine(TextModeFont font, WindowOptions options);
  ~WindowMachine() override;
  WindowMachine(const WindowMachine&) = delete;
  WindowMachine& operator=(const WindowMachine&) = delete;

  // Connects to the display and makes the window, not shown yet; or says why there is no
  // display to be had.
  Result<> open();

  void take_over() override;
  void give_back() override;

  void present() override;

  // After the program's end: the last picture stays until the window is closed or a key
  // is pressed.
  void show_until_dismissed() override;

 private:
  enum class Outcome : std::uint8_t { Open, Closed, Lost };

  void sleep_for_input(Cycles wake_at) override;
  // The next event, waiting for it at most `timeout_ms` (-1: no limit). On X11 the wait is
  // the program's own poll() on the display's connection: SDL's own wait has the display
  // send the window a wake-up for every event that arrives while it waits, and one of
  // them still on its way when a closed window is destroyed is an X error that ends the
  // process.
  bool next_event(SDL_Event& event, int timeout_ms);
  // The window's one event loop: sleeps until events come, `wake_at` (machine time) or
  // the blink's next change, handles all that came, puts the keys they made in `keys` and
  // shows the picture again.
  Outcome take_events(Cycles wake_at, std::vector<KeyEvent>& keys);
  Outcome handle(const SDL_Event& event, std::vector<KeyEvent>& keys);
  bool cursor_shown_now() const;
  // Sends the window what changed of the picture: the cells' areas alone, scaled over
  // what it holds; all of it, on black, once it is new, resized or toggled; all it holds
  // again once exposed.
  void show_in_window(const CellSet& changed);
  [[noreturn]] void end_on_hang_up();
  void close_window();
  // Xlib's handlers (window_machine.cpp), installed while the window is on X11.
  friend struct DisplayHandlers;
  // Whether the display has refused a request (the window destroyed by another program):
  // it is told in one line, then the window is gone as if closed.
  bool window_lost();

  TextModeFont font_;
  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  int display_fd_ = -1;             // the X display's connection, when the window is on X11
  _XDisplay* x_display_ = nullptr;  // the X display itself then
  SDL_Surface* picture_ = nullptr;  // over frame_'s pixels
  PixelFrame frame_;
  // What the window was last drawn from, to draw again only the cells that change.
  ShownPicture shown_;
  // The window's surface the picture was last scaled into, and its size then: SDL makes a
  // new one when the window's size changes.
  SDL_Surface* drawn_screen_ = nullptr;
  int drawn_width_ = 0;
  int drawn_height_ = 0;
  bool window_resized_ = true;        // shown, resized or toggled: black it and scale it all
  bool window_exposed_ = false;       // uncovered: send all it holds again
  std::vector<SDL_Rect> sent_areas_;  // kept, so that a blink allocates nothing
  bool taken_ = false;
  bool given_back_ = false;  // the program has ended: its cursor is shown
  std::unique_ptr<WindowKeys> keys_;
};

}  // namespace psr
