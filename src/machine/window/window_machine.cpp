#include "machine/window/window_machine.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "machine/audio/sdl_settings.hpp"
#include "machine/posix/host_clock.hpp"
#include "machine/posix/host_trace.hpp"
#include "machine/posix/signals.hpp"
#include "machine/sdl/sdl_library.hpp"
#include "machine/window/frame_file.hpp"
#include "machine/window/picture_scaler.hpp"
#include "machine/window/window_keys.hpp"
#include "machine/window/xlib_library.hpp"

namespace psr {
namespace {

constexpr const char* kWindowTitle = "Paper-Scissors-Rock";
using posix::kNsPerMs;

// The variables that name a display, and SDL's driver for each, in the order tried.
constexpr std::pair<const char*, const char*> kDisplayDrivers[] = {{"DISPLAY", "x11"},
                                                                   {"WAYLAND_DISPLAY", "wayland"}};

bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

int timeout_ms_until(std::int64_t now_ns, std::optional<std::int64_t> wake_ns) {
  if (!wake_ns) return -1;
  if (*wake_ns <= now_ns) return 0;
  const std::int64_t ms = (*wake_ns - now_ns + kNsPerMs - 1) / kNsPerMs;
  return static_cast<int>(std::min<std::int64_t>(ms, 1'000'000'000));
}

bool is_full_screen_toggle(const SDL_KeyboardEvent& key) {
  const bool enter =
      key.keysym.scancode == SDL_SCANCODE_RETURN || key.keysym.scancode == SDL_SCANCODE_KP_ENTER;
  return enter && (key.keysym.mod & KMOD_ALT) != 0;
}

}  // namespace

// Xlib's answer to a display that goes away is to print its report and exit; these take
// its place while the window is on X11. They run on the program's thread, inside SDL's
// calls on the display (the audio output's thread never calls it); process-wide, as
// Xlib's handlers are.
struct DisplayHandlers {
  static inline WindowMachine* machine = nullptr;
  static inline const XlibLibrary* xlib = nullptr;
  static inline XErrorHandler previous_error_handler = nullptr;
  static inline XIOErrorHandler previous_connection_handler = nullptr;
  static inline bool refused = false;
  static inline char refusal[128] = "";

  static void install(WindowMachine* window_machine) {
    xlib = XlibLibrary::load();
    if (xlib == nullptr) return;
    machine = window_machine;
    refused = false;
    previous_error_handler = xlib->SetErrorHandler(&request_refused);
    previous_connection_handler = xlib->SetIOErrorHandler(&connection_broken);
  }

  static void remove() {
    if (machine == nullptr) return;
    xlib->SetErrorHandler(previous_error_handler);
    xlib->SetIOErrorHandler(previous_connection_handler);
    machine = nullptr;
  }

  // A request the display refused, as it refuses every one on a window another program
  // destroyed. Only noted: a handler may not call on the display itself.
  static int request_refused(Display* display, XErrorEvent* error) {
    if (!refused) {
      char text[96] = "";
      xlib->GetErrorText(display, error->error_code, text, sizeof text);
      std::snprintf(refusal, sizeof refusal, "%s", text);
      refused = true;
    }
    return 0;
  }

  // The connection is gone (the server ended, or another program had it cut): Xlib ends
  // the process if this returns, and nothing can be asked of the display any more, so the
  // window is not closed but forgotten.
  [[noreturn]] static int connection_broken(Display* display) {
    std::fprintf(stderr, "psr: the window was lost: the connection to the display %s broke\n",
                 DisplayString(display));
    WindowMachine* const window_machine = machine;
    const bool game_over = window_machine != nullptr && window_machine->given_back_;
    if (window_machine != nullptr) window_machine->give_back();
    // As closing the window: after the game's end it ends as the game did, before it as a
    // hang-up.
    if (game_over) _exit(0);
    posix::end_process_by_signal(SIGHUP);
  }
};

bool display_named() {
  return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

WindowMachine::WindowMachine(TextModeFont font, WindowOptions options)
    : HostMachine(clock_, speaker_),
      font_(std::move(font)),
      options_(std::move(options)),
      keys_(std::make_unique<WindowKeys>()) {}

WindowMachine::~WindowMachine() {
  give_back();
  close_window();
}

Result<> WindowMachine::open() {
  if (!display_named()) {
    return Result<>::failure(
        "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  if (SdlLibrary::load() == nullptr) {
    return Result<>::failure("no window without SDL2: " + std::string(SdlLibrary::failure()));
  }
  apply_sdl_settings();
  sdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The picture goes to the window's own surface (shared memory on X11): a 3D renderer
  // would cost tens of megabytes and a thread per core for a 720 x 400 picture.
  sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only the displays the environment names (SDL_VIDEODRIVER still chooses): SDL would
  // otherwise try the others, which print on standard error, or fall back to drivers
  // that show nothing anyone sees.
  std::string drivers;
  std::string displays;
  for (const auto& [variable, driver] : kDisplayDrivers) {
    if (!named(variable)) continue;
    drivers += std::string(drivers.empty() ? "" : ",") + driver;
    displays +=
        std::string(displays.empty() ? "" : " or ") + variable + "=" + std::getenv(variable);
  }
  sdl().SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return Result<>::failure("no display to open a window on: " + displays + " cannot be opened");
  }
  if (std::strcmp(sdl().GetCurrentVideoDriver(), "x11") == 0) DisplayHandlers::install(this);
  // The audio output's thread would post these (a device found, a device lost); where
  // SDL's own wait serves, each would send the window a wake-up through the display (see
  // next_event). The program has no use for them.
  sdl().EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
  sdl().EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
  const int height =
      options_.shape == PictureShape::SquareDots ? PixelFrame::kHeight : PixelFrame::kWidth * 3 / 4;
  window_ =
      sdl().CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         PixelFrame::kWidth, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  picture_ = sdl().CreateRGBSurfaceWithFormatFrom(frame_.pixels.data(), PixelFrame::kWidth,
                                                  PixelFrame::kHeight, 32, PixelFrame::kWidth * 4,
                                                  SDL_PIXELFORMAT_RGB888);
  if (window_ == nullptr || picture_ == nullptr) {
    const std::string why = std::string("the window cannot be made: ") + sdl().GetError();
    close_window();
    return Result<>::failure(why);
  }
  SDL_SysWMinfo system{};
  SDL_VERSION(&system.version);
  if (sdl().GetWindowWMInfo(window_, &system) == SDL_TRUE && system.subsystem == SDL_SYSWM_X11) {
    x_display_ = system.info.x11.display;
    display_fd_ = ConnectionNumber(x_display_);
  }
  return Done{};
}

bool WindowMachine::window_lost() {
  static bool told = false;
  if (!DisplayHandlers::refused) return false;
  if (!told) {
    std::fprintf(stderr, "psr: the window was lost: the display refused it (%s)\n",
                 DisplayHandlers::refusal);
    told = true;
  }
  return true;
}

void WindowMachine::close_window() {
  display_fd_ = -1;
  if (picture_ != nullptr) sdl().FreeSurface(picture_);
  picture_ = nullptr;
  if (window_ != nullptr) {
    sdl().DestroyWindow(window_);
    window_ = nullptr;
  }
  // What the display still has to say (a window another program destroyed is refused
  // once more) is heard here, by the handlers above, rather than by Xlib's own as the
  // display is closed.
  if (x_display_ != nullptr && DisplayHandlers::xlib != nullptr) {
    DisplayHandlers::xlib->Sync(x_display_, False);
  }
  x_display_ = nullptr;
  DisplayHandlers::remove();
  // Video only: the audio output's thread may still be letting its device go, and SDL's
  // own ending (SDL_Quit) is the last user's, which may be that thread.
  if (SdlLibrary::loaded() != nullptr && sdl().WasInit(SDL_INIT_VIDEO) != 0) {
    sdl().QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void WindowMachine::take_over() {
  if (taken_ || window_ == nullptr) return;
  taken_ = true;
  given_back_ = false;
  sdl().ShowWindow(window_);
  sdl().RaiseWindow(window_);
  sdl().StartTextInput();
  window_resized_ = true;
  speaker_.start();
}

void WindowMachine::give_back() {
  if (!taken_) return;
  taken_ = false;
  given_back_ = true;
  speaker_.stop();
}

bool WindowMachine::cursor_shown_now() const {
  return given_back_ || video().cursor_visible;
}

void WindowMachine::present() {
  if (window_ == nullptr || (!taken_ && !given_back_)) return;
  VideoMemory shown = video();
  // Given back, the display shows its cursor where the last output left it.
  shown.cursor_visible = cursor_shown_now();
  const text_mode::BlinkPhase phase = text_mode::blink_phase_at(now());
  const CellSet changed = shown_.draw(shown, phase, font_, frame_);
  if (changed.any() && options_.frame_file) write_frame_file(*options_.frame_file, frame_);
  show_in_window(changed);
}

void WindowMachine::show_in_window(const CellSet& changed) {
  SDL_Surface* screen = sdl().GetWindowSurface(window_);
  if (screen == nullptr) {
    posix::trace(now(), "the window's surface", sdl().GetError());
    return;
  }
  const PictureRect fit = fit_picture(screen->w, screen->h, options_.shape);
  const PictureRect whole{0, 0, PixelFrame::kWidth, PixelFrame::kHeight};
  // Scaled straight into the window's own pixels where they are of the picture's kind (as
  // on X11's usual 24-bit display); other kinds SDL converts, the whole picture each time.
  const bool direct = screen->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(screen);
  auto* const pixels = static_cast<std::uint32_t*>(screen->pixels);
  const int pitch_pixels = screen->pitch / 4;
  const bool remade = window_resized_ || screen != drawn_screen_ || screen->w != drawn_width_ ||
                      screen->h != drawn_height_;
  if (remade || !direct) {
    if (!remade && !window_exposed_ && changed.none()) return;
    if (remade) sdl().FillRect(screen, nullptr, sdl().MapRGB(screen->format, 0, 0, 0));
    if (direct) {
      scale_into_window(frame_, whole, fit, pixels, pitch_pixels);
    } else {
      SDL_Rect destination{fit.x, fit.y, fit.width, fit.height};
      if (sdl().BlitScaled(picture_, nullptr, screen, &destination) != 0) {
        posix::trace(now(), "scaling the picture into the window", sdl().GetError());
      }
    }
    if (sdl().UpdateWindowSurface(window_) != 0) {
      posix::trace(now(), "showing the window's picture", sdl().GetError());
    }
    drawn_screen_ = screen;
    drawn_width_ = screen->w;
    drawn_height_ = screen->h;
    window_resized_ = false;
    window_exposed_ = false;
    return;
  }
  sent_areas_.clear();
  for (const PictureRect& area : cell_areas(changed)) {
    scale_into_window(frame_, area, fit, pixels, pitch_pixels);
    const PictureRect in_window = window_area(area, fit);
    if (in_window.width > 0) {
      sent_areas_.push_back({in_window.x, in_window.y, in_window.width, in_window.height});
    }
  }
  int sent = 0;
  if (window_exposed_) {
    sent = sdl().UpdateWindowSurface(window_);
    window_exposed_ = false;
  } else if (!sent_areas_.empty()) {
    sent = sdl().UpdateWindowSurfaceRects(window_, sent_areas_.data(),
                                          static_cast<int>(sent_areas_.size()));
  }
  if (sent != 0) posix::trace(now(), "showing the window's picture", sdl().GetError());
}

void WindowMachine::sleep_for_input(Cycles wake_at) {
  std::vector<KeyEvent> keys;
  if (take_events(wake_at, keys) != Outcome::Open) end_on_hang_up();
  for (const KeyEvent& key : keys) deliver(key);
}

bool WindowMachine::next_event(SDL_Event& event, int timeout_ms) {
  if (display_fd_ < 0 || DisplayHandlers::xlib == nullptr) {
    if (sdl().PollEvent(&event) != 0) return true;
    return (timeout_ms < 0 ? sdl().WaitEvent(&event)
                           : sdl().WaitEventTimeout(&event, timeout_ms)) != 0;
  }
  // SDL is asked to read the display only when there is something to read: what SDL and
  // Xlib hold already, or what the display sent meanwhile (read without waiting), else
  // whatever the connection brings within the timeout. A quiet display (the cursor's blink
  // alone) then costs one read and one poll() instead of SDL's whole round of reads.
  if (sdl().HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE &&
      DisplayHandlers::xlib->EventsQueued(x_display_, QueuedAfterReading) == 0) {
    pollfd display{display_fd_, POLLIN, 0};
    if (poll(&display, 1, timeout_ms) == 0) return false;
  }
  return sdl().PollEvent(&event) != 0;
}

WindowMachine::Outcome WindowMachine::take_events(Cycles wake_at, std::vector<KeyEvent>& keys) {
  const std::int64_t now_ns = clock_.ns();
  const Cycles blink_at = text_mode::next_blink_change(cycles_from_ns(now_ns), cursor_shown_now(),
                                                       any_cell_blinks(video()));
  SDL_Event event;
  const bool arrived =
      next_event(event, timeout_ms_until(now_ns, ns_from_cycles(std::min(wake_at, blink_at))));
  if (arrived) {
    do {
      if (handle(event, keys) == Outcome::Closed) return Outcome::Closed;
    } while (sdl().PollEvent(&event) != 0);
    keys_->flush(keys);
  }
  if (window_lost()) return Outcome::Lost;
  present();
  return Outcome::Open;
}

WindowMachine::Outcome WindowMachine::handle(const SDL_Event& event, std::vector<KeyEvent>& keys) {
  switch (event.type) {
    case SDL_QUIT:
      return Outcome::Closed;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          return Outcome::Closed;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          window_resized_ = true;
          break;
        // Nothing of what the window shows is lost by these.
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_TAKE_FOCUS:
        case SDL_WINDOWEVENT_MOVED:
          break;
        default:
          window_exposed_ = true;
          break;
      }
      break;
    case SDL_KEYDOWN:
      if (is_full_screen_toggle(event.key)) {
        keys_->flush(keys);
        if (event.key.repeat == 0) {
          const bool full = (sdl().GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          sdl().SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          window_resized_ = true;
        }
        break;
      }
      keys_->key_down(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod, keys);
      break;
    case SDL_KEYUP:
      keys_->key_up(event.key.keysym.scancode, keys);
      break;
    case SDL_TEXTINPUT:
      keys_->text(event.text.text, keys);
      break;
    default:
      break;
  }
  return Outcome::Open;
}

void WindowMachine::show_until_dismissed() {
  if (window_ == nullptr || !given_back_) return;
  present();
  std::vector<KeyEvent> keys;
  while (take_events(kForever, keys) == Outcome::Open) {
    const bool key_pressed = std::ranges::any_of(
        keys, [](const KeyEvent& key) { return key.kind != KeyEvent::Kind::PressOnly; });
    if (key_pressed) return;
    keys.clear();
  }
}

void WindowMachine::end_on_hang_up() {
  give_back();
  close_window();
  posix::end_process_by_signal(SIGHUP);
}

}  // namespace psr
