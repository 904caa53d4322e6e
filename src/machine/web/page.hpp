#pragma once
// The page around the program: the few calls into the browser that the machine makes, on
// the page's one thread. Their other side is page_library.js, which hands them to the
// page's script (site/page.js): the canvas, the keys queued while the program sleeps, the
// audio player, the clock.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "machine/text_mode/key_places.hpp"
#include "machine/text_mode/picture_fit.hpp"

namespace psr::web::page {

// performance.now(): milliseconds since the page began.
double now_ms();
// The browser's local time of day, in milliseconds since local midnight.
double local_ms_since_midnight();

// Sleeps until the page has an event for the program or `timeout_ms` has passed (-1: no
// limit); returns at once when one is waiting. The program is suspended meanwhile, and
// the page goes on: what arrives is queued until the program takes it.
void wait(double timeout_ms);

struct Event {
  enum class Kind : std::uint8_t { None, KeyDown, KeyUp, Resized };
  Kind kind = Kind::None;
  std::string code;               // KeyboardEvent.code
  char32_t layout_character = 0;  // what the layout types on the key unshifted; 0: none
  KeyModifiers modifiers = 0;
  std::string text;  // UTF-8: what the key types, when it types something
};
// The oldest event the page holds, taken from its queue.
Event next_event();

// The size of the space the picture is shown in, in the screen's own pixels.
struct Size {
  int width = 0;
  int height = 0;
};
Size viewport();
// Where the canvas goes in that space, in the screen's pixels.
void place_canvas(const PictureRect& rect);
// Draws `rect` of the 720 x 400 RGBA picture onto the canvas.
void draw(std::span<const std::uint8_t> rgba, const PictureRect& rect);

// The sound (WebSpeaker's sink): a run starts at a machine instant, given as the page's
// milliseconds; samples of 48 kHz from a run's sample `first` on; the run is over.
void sound_run_starts(double anchor_ms);
void sound_samples(std::uint64_t first, std::span<const float> samples);
void sound_run_ends();

// The console font's file, as the page has it.
std::string font_bytes();
// The program has ended: the canvas keeps its last picture.
void ended();

}  // namespace psr::web::page
