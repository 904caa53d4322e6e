#pragma once
// TerminalConversation: all that the terminal machine says to the terminal and hears back
// from it, the picture aside, as one object.
//
// Taken over, the terminal is asked about itself (terminal_session.hpp) and the game's
// modes are set; the start waits, briefly, for the cursor position, which tells how many
// lines go into the scrollback. The kitty keyboard flags are pushed when the terminal
// answers their query before the device attributes. While the game runs, the bytes read
// are keys or answers; a resize is followed through the cursor position
// (resize_follower.hpp), and nothing may be drawn until it has come or its time has run
// out. At the end the kitty flags are popped and every answer still owed is read, a byte
// at a time, so that none of it reaches the shell and what the player types after the last
// one does. Signals that come while the start's or the end's answers are awaited wait for
// the game's next wait: a stop before the scrollback push must not clear the screen.
//
// Pure: no system call, no clock. The machine tells it what it read and what happened (the
// terminal taken, given back at a stop, taken again, resized, to be given back at the
// end), with the time in nanoseconds of any monotonic clock; each step answers a Reply.
// The machine wakes it at next_deadline_ns() with advance(), which also settles what the
// bytes fed before it decided, and so is called after every feed() before the machine
// sleeps again. One per take-over, on the program's thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/key_event.hpp"
#include "machine/terminal/key_decoder.hpp"
#include "machine/terminal/resize_follower.hpp"
#include "machine/terminal/terminal_modes.hpp"
#include "machine/terminal/terminal_session.hpp"
#include "machine/terminal/terminal_signals.hpp"
#include "machine/terminal_size.hpp"
#include "machine/video_memory.hpp"

namespace psr {

class TerminalConversation {
 public:
  // A key for the program, with the time its first byte was read.
  struct TypedKey {
    KeyEvent key;
    std::int64_t first_byte_ns = 0;
    friend bool operator==(const TypedKey&, const TypedKey&) = default;
  };
  // What the machine is to do, in this order: write `bytes` (the whole picture drawn anew
  // after the first `repaint_at` of them, when that is set), hand `keys` to the program.
  struct Reply {
    std::string bytes;
    std::optional<std::size_t> repaint_at;
    std::vector<TypedKey> keys;
  };

  TerminalConversation() = default;
  // Keys as `terminal` sends them, bytes from 0x80 on as `eight_bit` has them (UTF-8 when
  // none); `alt_through_multiplexer`: the request for Esc-prefixed Alt passed to the
  // terminal outside a multiplexer, or nothing (static storage).
  TerminalConversation(keys::TerminalKeys terminal,
                       std::optional<KeyDecoder::EightBitCharacters> eight_bit,
                       const OpenClose* alt_through_multiplexer);

  // The terminal taken over, raw mode on (so that no answer is echoed): the questions
  // first, so that the answers tell the terminal as found, then the game's modes. The
  // answers are awaited from here until the scrollback push.
  Reply take_over(std::int64_t now_ns, TerminalSize size);
  // Given back at a stop: the flags pushed were popped with it.
  void given_back_for_stop() { kitty_pushed_ = false; }
  // Taken again after a stop, raw mode on again: the game's modes, and a blank page for the
  // repaint. `still_taken`: continued without having been stopped by the program, so that
  // the give-back still knows all and nothing is pushed a second time.
  Reply taken_again(bool still_taken);

  // Signals reported, with the terminal's size read after a resize: those to act on now,
  // every one kept before included; none while the start's or the end's answers are
  // awaited (the size is taken all the same).
  TerminalSignals signalled(const TerminalSignals& reported, std::optional<TerminalSize> size_now);
  bool keeps_signals() const { return kept_signals_.any(); }
  // After a resize or a continue, the terminal's size: the picture is drawn anew, except
  // after a resize where the terminal reports its cursor: then it waits for the cursor's
  // position, which is asked now.
  Reply shown_at(std::int64_t now_ns, TerminalSize size, bool resized);

  // Bytes read at `now_ns`. `size_now`: the terminal's size read with them while a resize
  // is followed, as a resize whose signal has not come yet has moved lines too.
  Reply feed(std::span<const std::uint8_t> bytes, std::int64_t now_ns,
             std::optional<TerminalSize> size_now = std::nullopt);
  // The time is `now_ns`: the start's wait settled, a lone Esc decided, an answer overdue
  // given up, the end's reads ended, whichever is due.
  Reply advance(std::int64_t now_ns);
  // The terminal is to be given back: the resize followed to its end, the flags popped,
  // then the answers still owed read until every one has come or the time has run out.
  Reply give_back(std::int64_t now_ns);

  // Whether the machine is to do nothing but read until awaits_answers() turns false (the
  // start's wait and the end's).
  bool awaits_answers() const;
  // A byte at a time: at the end, whatever follows the last answer is the shell's.
  bool reads_byte_by_byte() const {
    return phase_ == Phase::EndingResize || phase_ == Phase::Ending;
  }
  // When advance() must be called next; nothing when only bytes or signals can move it.
  std::optional<std::int64_t> next_deadline_ns() const;
  // When the first byte of a key not yet told apart (a lone Esc) was read.
  std::optional<std::int64_t> undecided_since_ns() const { return decoder_.pending_since_ns(); }

  // Whether a frame may be written: not while a resize waits for the cursor position.
  bool may_draw() const { return !resize_.waiting(); }
  // Ends `frame` so that the cursor stands where a resize can tell how far the terminal
  // moved it: where the frame shows it, else in the top-left cell.
  void park_cursor(std::string& frame, const VideoMemory& video);

  TerminalSize size() const { return size_; }
  // What the give-back must undo: the kitty flags pushed, the game's modes as found.
  bool kitty_pushed() const { return kitty_pushed_; }
  ModeFound found(GameMode mode) const { return session_.found(mode); }
  const OpenClose* alt_through_multiplexer() const { return alt_through_multiplexer_; }
  // Every answer awaited has been read: what is left unread was typed for the shell.
  bool every_answer_read() const { return !session_.answers_outstanding() && !resize_.waiting(); }

 private:
  enum class Phase : std::uint8_t {
    Free,          // not taken over
    Starting,      // the cursor position awaited for the scrollback push
    Running,       // the game's own waits
    EndingResize,  // the end: a resize's cursor position still awaited
    Ending,        // the end: the answers still owed awaited, the flags popped
    Ended,         // the end read: the terminal may be given back
  };
  // Whether the terminal speaks the kitty keyboard protocol, as its answers tell.
  enum class Kitty : std::uint8_t {
    Unknown,  // asked, no answer yet
    Speaks,   // it answered the flags query before the device attributes: flags pushed
    Silent,   // only the device attributes came back
  };

  // The game's modes and what goes with them while the terminal is taken.
  std::string game_modes(bool still_taken);
  void take(const DecodedInput& input, std::int64_t now_ns, std::optional<TerminalSize> size_now,
            Reply& reply);
  void take_cursor_position(std::uint32_t row, std::int64_t now_ns,
                            std::optional<TerminalSize> size_now, Reply& reply);
  void ask_cursor_position(Reply& reply);
  static void repaint(Reply& reply);
  void end_resize(Reply& reply);
  void pop_flags(std::int64_t now_ns, Reply& reply);

  KeyDecoder decoder_;
  const OpenClose* alt_through_multiplexer_ = nullptr;
  Phase phase_ = Phase::Free;
  Kitty kitty_ = Kitty::Unknown;
  bool kitty_pushed_ = false;
  TerminalSize size_{};
  TerminalSession session_;
  ResizeFollower resize_;
  TerminalSignals kept_signals_{};
  std::int64_t end_deadline_ns_ = 0;
  std::vector<DecodedInput> decoded_;
};

}  // namespace psr
