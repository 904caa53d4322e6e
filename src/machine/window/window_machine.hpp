#pragma once
// WindowMachine: the Machine in a window of its own, the PC's colour text mode pixel for
// pixel, on SDL2's video and events. The only place that talks to SDL's video.
//
// Time base: CLOCK_MONOTONIC in timer cycles from the machine's construction, the time of
// day from the system, as on the terminal machine. Display: the video memory is drawn by
// the text mode's renderer (9 x 16 cells, the adapter's blink) whenever the program waits
// and on present(), scaled by whole numbers into the window; the wait also wakes for the
// blink, and only while something on the screen blinks. Keys: SDL's key events, turned
// into the PC's codes and handed to the keyboard handler inside wait_until(); Alt+Enter
// toggles full screen and is never seen by the program. Closing the window ends the
// process as a hang-up ends it on a terminal. Tones go to the audio output (ToneOutput),
// shared with the terminal machine.
//
// open() connects to the display and makes the window hidden; take_over() shows it;
// give_back() stops the tones and leaves the last picture in the window, with the
// cursor shown, for show_until_dismissed(). One per process, used from the program's one
// thread.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "machine/audio/tone_output.hpp"
#include "machine/machine.hpp"
#include "machine/window/picture_fit.hpp"
#include "machine/window/pixel_renderer.hpp"
#include "machine/window/text_mode_font.hpp"
#include "machine/window/window_keys.hpp"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace psr {

// Whether the environment names a display to open a window on.
bool display_named();

struct WindowOptions {
  PictureShape shape = PictureShape::SquareDots;
  // Tests only: every new picture is also written to this file (see frame_file.hpp).
  std::optional<std::string> frame_file;
};

class WindowMachine final : public Machine {
 public:
  WindowMachine(TextModeFont font, WindowOptions options);
  ~WindowMachine() override;
  WindowMachine(const WindowMachine&) = delete;
  WindowMachine& operator=(const WindowMachine&) = delete;

  // Connects to the display and makes the window, not shown yet; false with the reason
  // when there is no display to be had.
  bool open(std::string& error);

  void take_over() override;
  void give_back() override;

  Cycles now() override;
  Cycles cycles_since_local_midnight() override;

  VideoMemory& video() override { return video_; }
  void present() override;

  void set_keyboard_handler(KeyboardHandler* handler) override { keyboard_ = handler; }
  void wait_until(Cycles deadline) override;

  void start_tone_output(ToneTickHandler& handler) override;
  void stop_tone_output() override;
  bool tone_output_on() override;

  int os_major_version() override;
  std::optional<std::string> environment(const char* name) override;
  void write_standard_output(std::string_view text) override;
  bool memory_available(std::size_t bytes) override;

  // After the program's end: the last picture stays until the window is closed or a key
  // is pressed.
  void show_until_dismissed();

 private:
  enum class Outcome : std::uint8_t { Nothing, KeyDelivered, Closed };

  static void wake_from_tone_output(void* context) noexcept;

  // Sleeps for at most `timeout_ms` (-1: no limit) and handles what arrives.
  Outcome take_events(int timeout_ms);
  Outcome handle(const SDL_Event& event);
  bool cursor_shown_now() const;
  [[noreturn]] void end_on_hang_up();
  void close_window();

  TextModeFont font_;
  WindowOptions options_;
  std::int64_t start_ns_ = 0;
  VideoMemory video_{};
  SDL_Window* window_ = nullptr;
  SDL_Surface* picture_ = nullptr;  // over frame_'s pixels
  PixelFrame frame_;
  // What the window shows, to draw again only when it changes.
  std::optional<VideoMemory> shown_video_;
  text_mode::BlinkPhase shown_phase_{};
  bool window_stale_ = true;  // exposed, resized or toggled: blit again
  bool held_ = false;
  bool given_back_ = false;  // the program has ended: its cursor is shown
  WindowKeys keys_;
  std::vector<KeyEvent> key_events_;
  KeyboardHandler* keyboard_ = nullptr;
  std::atomic<bool> tone_woke_{false};
  std::optional<ToneOutput> tone_output_;
};

}  // namespace psr
