#include "machine/web/web_machine.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "machine/text_mode/text_mode_timing.hpp"
#include "machine/web/key_codes.hpp"
#include "machine/web/page.hpp"

namespace psr::web {
namespace {

constexpr double kCyclesPerMs = static_cast<double>(kCyclesPerSecond) / 1000.0;
constexpr PictureRect kWholePicture{0, 0, PixelFrame::kWidth, PixelFrame::kHeight};

}  // namespace

WebMachine::WebMachine(TextModeFont font) : font_(std::move(font)), origin_ms_(page::now_ms()) {}

void WebMachine::take_over() {
  if (held_) return;
  held_ = true;
  given_back_ = false;
  fit_canvas();
}

void WebMachine::give_back() {
  if (!held_) return;
  held_ = false;
  given_back_ = true;
  // What was told to the speaker is written out: the last notes are heard though the
  // program waits no more.
  speaker_.look(now());
  present();
  page::ended();
}

Cycles WebMachine::now() {
  return static_cast<Cycles>(std::max(0.0, (page::now_ms() - origin_ms_) * kCyclesPerMs));
}

Cycles WebMachine::cycles_since_local_midnight() {
  return static_cast<Cycles>(page::local_ms_since_midnight() * kCyclesPerMs);
}

double WebMachine::ms_of(Cycles at) const {
  return origin_ms_ + static_cast<double>(at) / kCyclesPerMs;
}

void WebMachine::fit_canvas() {
  const page::Size size = page::viewport();
  page::place_canvas(fit_picture(size.width, size.height, PictureShape::SquareDots));
}

void WebMachine::present() {
  if (!held_ && !given_back_) return;
  VideoMemory shown = video_;
  shown.cursor_visible = given_back_ || video_.cursor_visible;
  const text_mode::BlinkPhase phase = text_mode::blink_phase_at(now());
  // Given back, the cursor stays in its shown phase: nothing blinks it any more.
  const text_mode::BlinkPhase seen{!shown.cursor_visible || given_back_ || phase.cursor_shown,
                                   !any_cell_blinks(shown) || given_back_ || phase.text_shown};
  if (shown_video_ && *shown_video_ == shown && seen == shown_phase_) return;
  render_pixels(shown, font_, seen, frame_);
  shown_video_ = shown;
  shown_phase_ = seen;
  const std::optional<PictureRect> rect =
      canvas_blank_ ? std::optional(kWholePicture) : changed_rect(drawn_, frame_);
  if (!rect) return;
  copy_rect(frame_, *rect, picture_);
  page::draw(picture_.rgba, *rect);
  drawn_ = frame_;
  canvas_blank_ = false;
}

void WebMachine::wait_until(Cycles deadline) {
  sound_look_at_ = speaker_.look(now());
  present();
  for (;;) {
    const bool key_delivered = take_events();
    const Cycles at = now();
    if (sound_look_at_ && at >= *sound_look_at_) sound_look_at_ = speaker_.look(at);
    if (key_delivered) {
      present();
      return;
    }
    if (at >= deadline) return;
    const bool cursor_on = video_.cursor_visible;
    const Cycles wake =
        std::min({deadline, text_mode::next_blink_change(at, cursor_on, any_cell_blinks(video_)),
                  sound_look_at_.value_or(kForever)});
    page::wait(wake == kForever ? -1.0 : std::max(0.0, ms_of(wake) - page::now_ms()));
    present();
  }
}

bool WebMachine::take_events() {
  for (;;) {
    const page::Event event = page::next_event();
    if (event.kind == page::Event::Kind::None) break;
    if (event.kind == page::Event::Kind::Resized) {
      fit_canvas();
      continue;
    }
    const std::optional<KeyUsage> usage = usage_of_code(event.code);
    if (event.kind == page::Event::Kind::KeyUp) {
      if (usage) keys_.key_up(*usage, key_events_);
      continue;
    }
    if (!usage) {
      // A key of no place the PC knows still went down.
      keys_.flush(key_events_);
      key_events_.push_back(KeyEvent::press_only());
      continue;
    }
    keys_.key_down(*usage, event.layout_character, event.modifiers, key_events_);
    if (!event.text.empty()) keys_.text(event.text, key_events_);
  }
  keys_.flush(key_events_);
  if (key_events_.empty()) return false;
  for (const KeyEvent& key : key_events_) {
    if (keyboard_ != nullptr) keyboard_->on_key_event(key);
  }
  key_events_.clear();
  return true;
}

void WebMachine::run_starts(Cycles anchor) {
  page::sound_run_starts(ms_of(anchor));
}

void WebMachine::samples(std::uint64_t first, std::span<const float> samples) {
  page::sound_samples(first, samples);
}

void WebMachine::run_ends() {
  page::sound_run_ends();
}

}  // namespace psr::web
