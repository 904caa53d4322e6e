#pragma once
// WebMachine: the Machine in a web page, the PC's colour text mode pixel for pixel on a
// canvas, keys from the page's key events, the speaker on the page's audio player; the
// host core (HostMachine) with the page's clock and speaker.
//
// Time base: performance.now() in timer cycles from the machine's construction; the time of
// day from the browser's local time. Display: the video memory is drawn by the text mode's
// renderer whenever the program waits and on present(), and only the cells that changed are
// drawn again and sent to the canvas, which the page scales by whole numbers (fit_picture). The
// sleep wakes for the blink only while something on the screen blinks, for the sound only while a
// run plays, and otherwise for nothing but the page's events and the program's own deadline. Keys:
// the page queues its key events while the program sleeps; when it runs again they go through the
// keys by place (KeyPlaces) to the core, never into a suspended program. Alt+Enter and the page's
// button toggle full screen in the page itself: the program never sees them.
//
// The one sleep (page::wait) suspends the program's whole stack and returns to the browser
// until an event or the deadline (Asyncify). One per page, on the page's one thread.
#include <optional>
#include <vector>

#include "machine/host/host_machine.hpp"
#include "machine/text_mode/key_places.hpp"
#include "machine/text_mode/pixel_renderer.hpp"
#include "machine/text_mode/text_mode_font.hpp"
#include "machine/web/canvas_picture.hpp"
#include "machine/web/web_speaker.hpp"

namespace psr::web {

class PageClock final : public HostClock {
 public:
  PageClock();
  Cycles now() const override;
  Cycles cycles_since_local_midnight() const override;
  // The page's milliseconds (performance.now()) of a machine instant.
  double ms_of(Cycles at) const;

 private:
  double origin_ms_;
};

// The sound's runs to the page's audio player, their anchors in the page's milliseconds.
class PageSound final : public SoundSink {
 public:
  explicit PageSound(const PageClock& clock) : clock_(clock) {}
  void run_starts(Cycles anchor) override;
  void samples(std::uint64_t first, std::span<const float> samples) override;
  void run_ends() override;

 private:
  const PageClock& clock_;
};

// The clock and the speaker, made before the core that is handed them.
class PageHost {
 protected:
  PageClock clock_;
  PageSound sound_{clock_};
  WebSpeaker speaker_{sound_, clock_};
};

class WebMachine final : private PageHost, public HostMachine {
 public:
  explicit WebMachine(TextModeFont font);

  void take_over() override;
  // The canvas keeps the last picture, with the cursor shown where the video memory has it,
  // and the last notes told are written out.
  void give_back() override;
  void present() override;

 private:
  void sleep_for_input(Cycles wake_at) override;
  // Takes what the page has queued, handing the keys to the core.
  void take_events();
  void fit_canvas();

  TextModeFont font_;
  PixelFrame frame_;  // what the canvas shows
  CanvasPicture picture_;
  // What the canvas was last drawn from, to draw again only the cells that change.
  ShownPicture shown_;
  bool taken_ = false;
  bool given_back_ = false;
  KeyPlaces keys_;
  std::vector<KeyEvent> key_events_;
};

}  // namespace psr::web
