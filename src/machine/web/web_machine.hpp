#pragma once
// WebMachine: the Machine in a web page, the PC's colour text mode pixel for pixel on a
// canvas, keys from the page's key events, the speaker on the page's audio player.
//
// Time base: performance.now() in timer cycles from the machine's construction; the time of
// day from the browser's local time. Display: the video memory is drawn by the text mode's
// renderer whenever the program waits and on present(), and only the rectangle that changed
// goes to the canvas, which the page scales by whole numbers (fit_picture); the wait wakes
// for the blink only while something on the screen blinks, and for nothing else but the
// page's events and the program's own deadline. Keys: the page queues its key events while
// the program sleeps; inside wait_until() they go through the keys by place (KeyPlaces) to
// the keyboard handler, never while the program is suspended. Alt+Enter and the page's
// button toggle full screen in the page itself: the program never sees them.
//
// The one wait (page::wait) suspends the program's whole stack and returns to the browser
// until an event or the deadline (Asyncify). One per page, on the page's one thread.
#include <optional>
#include <vector>

#include "machine/machine.hpp"
#include "machine/text_mode/key_places.hpp"
#include "machine/text_mode/pixel_renderer.hpp"
#include "machine/text_mode/text_mode_font.hpp"
#include "machine/web/canvas_picture.hpp"
#include "machine/web/web_speaker.hpp"

namespace psr::web {

class WebMachine final : public Machine, private SoundSink {
 public:
  explicit WebMachine(TextModeFont font);

  void take_over() override;
  // The canvas keeps the last picture, with the cursor shown where the video memory has it.
  void give_back() override;

  Cycles now() override;
  Cycles cycles_since_local_midnight() override;

  VideoMemory& video() override { return video_; }
  void present() override;

  void set_keyboard_handler(KeyboardHandler* handler) override { keyboard_ = handler; }
  void wait_until(Cycles deadline) override;

  Speaker& speaker() override { return speaker_; }

 private:
  // Takes what the page has queued; true when a key went to the keyboard handler.
  bool take_events();
  void fit_canvas();
  double ms_of(Cycles at) const;

  void run_starts(Cycles anchor) override;
  void samples(std::uint64_t first, std::span<const float> samples) override;
  void run_ends() override;

  TextModeFont font_;
  double origin_ms_;
  VideoMemory video_{};
  PixelFrame frame_;
  PixelFrame drawn_;  // what the canvas shows
  CanvasPicture picture_;
  std::optional<VideoMemory> shown_video_;
  text_mode::BlinkPhase shown_phase_{};
  bool canvas_blank_ = true;
  bool held_ = false;
  bool given_back_ = false;
  KeyPlaces keys_;
  std::vector<KeyEvent> key_events_;
  KeyboardHandler* keyboard_ = nullptr;
  WebSpeaker speaker_{*this};
  std::optional<Cycles> sound_look_at_;
};

}  // namespace psr::web
