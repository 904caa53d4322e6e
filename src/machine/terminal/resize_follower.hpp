#pragma once
// ResizeFollower: what a resize did to the lines above the picture.
//
// Growing, some terminals (xterm among them) pull lines back from their scrollback onto
// the top of the screen and move everything shown down, the cursor with it. A repaint
// from the top row would overwrite those lines, and what the terminal showed before the
// game would be gone from its scrollback. So after a resize the terminal is asked where
// its cursor is before anything is drawn: the cursor moved down by as many rows as lines
// came back, and that many are pushed into the scrollback again before the repaint. A
// terminal that moved nothing answers the row the cursor was left on, and nothing is
// pushed.
//
// Between frames the cursor stands where the last frame left it (parked_at()). Nothing
// may be written between the resize and the answer, or the answer would not tell; a
// resize while the answer is on its way asks again once it has come. An answer that does
// not come in time gives up waiting: the repaint goes ahead.
//
// Pure: times are milliseconds of any monotonic clock, given by the caller. On the
// program's thread.
#include <cstdint>
#include <optional>

namespace psr {

class ResizeFollower {
 public:
  // An answer comes within milliseconds; a terminal that has not answered by then is not
  // waited for any longer, so that a repaint is never held up for long.
  static constexpr std::int64_t kAnswerMs = 150;

  // Where the terminal's cursor stands after the last frame, 1-based.
  void parked_at(int row) { parked_row_ = row; }

  // A resize was reported. True when the cursor position must be asked now (false while
  // the answer to an earlier question is still on its way).
  bool resized(std::int64_t now_ms);
  // What happened when the answer to the question came, or when the time ran out.
  struct Outcome {
    bool ask_again = false;  // resized again meanwhile: ask once more, nothing drawn yet
    int lines_to_push = 0;   // else: lines pulled back onto the screen, then the repaint
  };
  Outcome answered(int cursor_row, std::int64_t now_ms);
  // The answer did not come by deadline_ms(): nothing pushed, the repaint goes ahead.
  void gave_up() { waiting_ = false; }

  // Whether the answer is awaited (and so nothing may be drawn).
  bool waiting() const { return waiting_; }
  std::optional<std::int64_t> deadline_ms() const;

 private:
  int parked_row_ = 1;
  bool waiting_ = false;
  bool resized_again_ = false;
  std::int64_t asked_ms_ = 0;
};

}  // namespace psr
