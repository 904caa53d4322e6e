/*
 * Runs the host core inside a browser page, where one wait serves the program's deadline, the
 * blink and the sound. After each wait the speaker is told if its look is due, the page's queued
 * events go to the core, and the picture is redrawn. present() draws nothing until take_over() has
 * been called. Cycles count from the clock's construction, and ms_of() turns them back into page
 * milliseconds for the wait and the sound's anchors.
 */
#include "machine/web/web_machine.hpp"

#include <algorithm>
#include <utility>

#include "machine/text_mode/text_mode_timing.hpp"
#include "machine/web/key_codes.hpp"
#include "machine/web/page.hpp"

namespace psr::web {
namespace {

constexpr double kCyclesPerMs = static_cast<double>(kCyclesPerSecond) / 1000.0;

}  // namespace

PageClock::PageClock() : origin_ms_(page::now_ms()) {}

Cycles PageClock::now() const {
  return static_cast<Cycles>(std::max(0.0, (page::now_ms() - origin_ms_) * kCyclesPerMs));
}

Cycles PageClock::cycles_since_local_midnight() const {
  return static_cast<Cycles>(page::local_ms_since_midnight() * kCyclesPerMs);
}

double PageClock::ms_of(Cycles at) const {
  return origin_ms_ + static_cast<double>(at) / kCyclesPerMs;
}

void PageSound::run_starts(Cycles anchor) {
  page::sound_run_starts(clock_.ms_of(anchor));
}

void PageSound::samples(std::uint64_t first, std::span<const float> samples) {
  page::sound_samples(first, samples);
}

void PageSound::run_ends() {
  page::sound_run_ends();
}

WebMachine::WebMachine(TextModeFont font) : HostMachine(clock_, speaker_), font_(std::move(font)) {}

void WebMachine::take_over() {
  if (taken_) return;
  taken_ = true;
  given_back_ = false;
  fit_canvas();
}

void WebMachine::give_back() {
  if (!taken_) return;
  // The flags change before present(), which draws only while one of them is set and keeps the
  // cursor shown by given_back_. The speaker and the picture are brought up to date before the
  // page hears of the end.
  taken_ = false;
  given_back_ = true;
  speaker_.tell();
  present();
  page::ended();
}

void WebMachine::fit_canvas() {
  const page::Size size = page::viewport();
  page::place_canvas(fit_picture(size.width, size.height, PictureShape::SquareDots));
}

void WebMachine::present() {
  if (!taken_ && !given_back_) return;
  VideoMemory shown = video();
  shown.cursor_visible = given_back_ || shown.cursor_visible;
  const text_mode::BlinkPhase phase = text_mode::blink_phase_at(now());
  // Given back, the cursor stays in its shown phase: nothing blinks it any more.
  const text_mode::BlinkPhase seen{!shown.cursor_visible || given_back_ || phase.cursor_shown,
                                   !any_cell_blinks(shown) || given_back_ || phase.text_shown};
  // Only the cells that changed are drawn again and sent: a blinking cursor is one cell.
  for (const PictureRect& area : cell_areas(shown_.draw(shown, seen, font_, frame_))) {
    copy_rect(frame_, area, picture_);
    page::draw(picture_.rgba, area);
  }
}

void WebMachine::sleep_for_input(Cycles wake_at) {
  const Cycles at = now();
  // The earliest of the three wins; with no next look the speaker counts as kForever and cannot
  // shorten the wait.
  const Cycles wake = std::min(
      {wake_at, text_mode::next_blink_change(at, video().cursor_visible, any_cell_blinks(video())),
       speaker_.next_look().value_or(kForever)});
  // The wait is what remains from the page's present: a wake at page time 1000, reckoned at 990,
  // waits 10 ms, and one already past waits 0.
  page::wait(wake == kForever ? -1.0 : std::max(0.0, clock_.ms_of(wake) - page::now_ms()));
  if (speaker_.next_look() && now() >= *speaker_.next_look()) speaker_.tell();
  take_events();
  present();
}

void WebMachine::take_events() {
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
      // Added after the flush, so that a key still waiting for its text comes out before this one.
      key_events_.push_back(KeyEvent::press_only());
      continue;
    }
    keys_.key_down(*usage, event.layout_character, event.modifiers, key_events_);
    if (!event.text.empty()) keys_.text(event.text, key_events_);
  }
  keys_.flush(key_events_);
  // Delivered only once the page's queue is empty, in the order gathered.
  for (const KeyEvent& key : key_events_) deliver(key);
  key_events_.clear();
}

}  // namespace psr::web
