#pragma once
// TerminalSession: the questions the conversation asks the terminal when it is taken
// over, and what the answers decide.
//
// The questions go out before any of the terminal's modes is changed (raw mode only, so
// that no answer is echoed), so that what comes back describes the terminal as found:
// where its cursor is (the lines above it hold the user's text, which goes into the
// scrollback, and nothing more), the state of each of the game's modes (given back as it
// was), whether it speaks the kitty keyboard protocol, and last the primary device
// attributes, which every terminal answers after all the rest. Once those have come no
// answer is outstanding; until then one may still arrive, late, and must be read before
// the terminal is given back so that it never reaches the shell.
//
// Pure: it writes and reads nothing; times are milliseconds of any monotonic clock, given
// by the caller. One per take-over, on the program's thread.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/terminal/key_decoder.hpp"
#include "machine/terminal/renderer.hpp"
#include "machine/terminal/terminal_modes.hpp"

namespace psr {

class TerminalSession {
 public:
  // How long the start waits for the cursor position before it pushes a whole page: a
  // terminal answers within a few milliseconds, a remote one within a round trip.
  static constexpr std::int64_t kCursorAnswerMs = 200;
  // How long the end waits for an answer still outstanding.
  static constexpr std::int64_t kLateAnswerMs = 500;
  // Blanks the page and leaves the cursor in the top-left cell. Not erased whole, nor from
  // the top-left cell down: libvte, kitty and GNU screen move a page erased so into their
  // scrollback, a page of blank lines after the user's text. From the second row down and
  // then the first row, no terminal does.
  static constexpr std::string_view kClearPage = "\x1b[2;1H\x1b[J\x1b[H\x1b[2K";
  // The most lines ever pushed into the scrollback at once.
  static constexpr int kMaxPushedLines = 1000;

  // The cursor position, each game mode's state, the kitty keyboard flags, the device
  // attributes, in this order.
  static std::string questions();

  void asked(std::int64_t now_ms) {
    cursor_deadline_ms_ = now_ms + kCursorAnswerMs;
    ++attributes_asked_;
  }
  // The cursor position asked, at the start and after a resize.
  static constexpr std::string_view kCursorQuestion = "\x1b[6n";
  // The device attributes asked once more, to know when the terminal has read everything
  // written before the question.
  static constexpr std::string_view kAttributesQuestion = "\x1b[c";
  void asked_attributes() { ++attributes_asked_; }

  // Takes what an answer says; false when `input` is no answer this session awaits (a
  // key, the kitty flags, a cursor position asked after the start).
  bool take(const DecodedInput& input);

  // Whether the scrollback push needs wait no longer: the cursor position came, the
  // attributes came without it, or its time ran out.
  bool cursor_settled(std::int64_t now_ms) const;
  std::int64_t cursor_deadline_ms() const { return cursor_deadline_ms_; }
  // The bytes that scroll the lines holding something (those above the cursor, and the
  // cursor's own when it stands past column 1) into the scrollback and clear the page; a
  // whole page when the position is not known.
  std::string scrollback_push(TerminalSize size) const;
  // The bytes that scroll the top `lines` of a screen of `rows` into the scrollback (at
  // most the screen's rows and kMaxPushedLines), the cursor left on the bottom row; none
  // for no lines.
  static std::string lines_pushed(int rows, int lines);
  // Whether the terminal answered the cursor position (and so will after a resize).
  bool reports_cursor() const { return cursor_row_ > 0; }

  bool answers_outstanding() const { return attributes_answered_ < attributes_asked_; }

  ModeFound found(GameMode mode) const;

 private:
  std::int64_t cursor_deadline_ms_ = 0;
  int cursor_row_ = 0;  // 0 until reported
  int cursor_column_ = 0;
  int attributes_asked_ = 0;
  int attributes_answered_ = 0;
  std::array<ModeFound, kGameModes.size()> found_{};
};

}  // namespace psr
