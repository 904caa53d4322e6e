/*
 * Wraps the page's C functions in C++ types, so that the rest of the program handles events,
 * rectangles and spans while only numbers and pointers cross to the browser. Nothing is kept here
 * between calls. Results larger than one number are written by the page into memory that the
 * wrapper owns.
 */
#include "machine/web/page.hpp"

// The page's side (page_library.js). Strings come back through a buffer the caller gives.
extern "C" {
// C linkage keeps these names unmangled, so the page's library can supply them by name.
double psr_page_now_ms();
double psr_page_local_ms_since_midnight();
void psr_page_wait(double timeout_ms);
int psr_page_next_event(char* code, int code_size, char* text, int text_size,
                        std::uint32_t* layout_character, std::uint32_t* modifiers);
void psr_page_viewport(int* width, int* height);
void psr_page_place_canvas(int x, int y, int width, int height);
void psr_page_draw(const std::uint8_t* rgba, int x, int y, int width, int height);
void psr_page_sound_run_starts(double anchor_ms);
void psr_page_sound_samples(double first, const float* samples, int count);
void psr_page_sound_run_ends();
int psr_page_font_size();
void psr_page_font_copy(std::uint8_t* to);
void psr_page_ended();
}

namespace psr::web::page {

double now_ms() {
  return psr_page_now_ms();
}

double local_ms_since_midnight() {
  return psr_page_local_ms_since_midnight();
}

void wait(double timeout_ms) {
  psr_page_wait(timeout_ms);
}

Event next_event() {
  // Both buffers start zero-filled, so one the page leaves alone reads as an empty string.
  char code[64] = "";
  char text[64] = "";
  std::uint32_t layout_character = 0;
  std::uint32_t modifiers = 0;
  const int kind =
      psr_page_next_event(code, sizeof code, text, sizeof text, &layout_character, &modifiers);
  Event event;
  event.kind = static_cast<Event::Kind>(kind);
  event.code = code;
  event.text = text;
  event.layout_character = static_cast<char32_t>(layout_character);
  event.modifiers = static_cast<KeyModifiers>(modifiers);
  return event;
}

Size viewport() {
  Size size;
  psr_page_viewport(&size.width, &size.height);
  return size;
}

void place_canvas(const PictureRect& rect) {
  psr_page_place_canvas(rect.x, rect.y, rect.width, rect.height);
}

void draw(std::span<const std::uint8_t> rgba, const PictureRect& rect) {
  // The span's size does not cross, so `rgba` must hold the whole picture, 720 * 400 * 4 =
  // 1,152,000 bytes, whatever the rectangle.
  psr_page_draw(rgba.data(), rect.x, rect.y, rect.width, rect.height);
}

void sound_run_starts(double anchor_ms) {
  psr_page_sound_run_starts(anchor_ms);
}

void sound_samples(std::uint64_t first, std::span<const float> samples) {
  // A double holds whole numbers exactly up to 2^53, far more samples than a run at 48 kHz
  // reaches.
  psr_page_sound_samples(static_cast<double>(first), samples.data(),
                         static_cast<int>(samples.size()));
}

void sound_run_ends() {
  psr_page_sound_run_ends();
}

std::string font_bytes() {
  // The size is asked first because the copy is given no limit: it must write no more than the
  // size just reported.
  std::string bytes(static_cast<std::size_t>(psr_page_font_size()), '\0');
  psr_page_font_copy(reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

void ended() {
  psr_page_ended();
}

}  // namespace psr::web::page
