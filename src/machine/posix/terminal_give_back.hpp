#pragma once
// The one way the terminal is given back, on every way out: the normal end, a signal
// from outside, a crash, an uncaught exception, the terminal going away.
//
// While the terminal is taken, this record knows what was changed: raw mode, the game's
// modes (autowrap, Alt as Esc, the cursor hidden) and what the terminal had of them, Alt
// as Esc asked through a multiplexer of the terminal outside, the kitty keyboard flags
// pushed or not, synchronized output possibly open, standard error pointed away.
// give_back_terminal() undoes all of it once; a second call finds nothing taken and does
// nothing (on another thread meanwhile, it first waits for the first to finish). The
// setters store plain values; the give-back puts its bytes together from them in a buffer
// of its own, allocating nothing, so that a signal handler may call it: it
// calls only async-signal-safe functions (the signal mask's, gettid(), nanosleep(),
// clock_gettime(), write(), poll(), fcntl(), tcgetattr(), tcsetattr(), tcflush(), dup2() and
// close()). A terminal that takes no bytes holds it up for half a second at most.
//
// Process-wide by nature (signal handlers reach it); one terminal per process. The
// setters are called from the program's thread; give_back_terminal() from any thread or
// signal handler.
#include "machine/terminal/terminal_modes.hpp"

namespace psr::posix {

// From here until arm_terminal_give_back() the calling thread takes the terminal's line
// discipline (raw mode), and nothing else of the terminal is changed yet. A give-back
// meanwhile puts the line discipline back if raw mode has come into effect, and nothing
// else: in the background the change is refused, and the terminal is not this process's
// to touch. On another thread it first waits (briefly) for the take to be armed, so that
// the mode cannot change behind its back. Called while the terminal is not taken.
void begin_terminal_take() noexcept;

// From here on the terminal on `output_fd` counts as taken. `saved_stderr_fd` is a
// duplicate of standard error as found (or -1): it is put back on fd 2 and closed.
void arm_terminal_give_back(int output_fd, int saved_stderr_fd) noexcept;

// Whether the kitty keyboard flags were pushed and must be popped.
void set_give_back_kitty_pushed(bool pushed) noexcept;

// What gives back the terminal outside a multiplexer what was asked of it through the
// multiplexer (static storage), or nothing.
void set_give_back_through_multiplexer(const OpenClose* asked) noexcept;

// What the terminal had of `mode` before it was taken (kept across stops and continues;
// Unknown gives the mode back in its default state).
void set_give_back_mode(GameMode mode, ModeFound found) noexcept;

// Where the cursor is to stand when the terminal is given back, 1-based (the last
// frame's cursor position).
void set_give_back_cursor(int row, int column) noexcept;

bool terminal_taken() noexcept;

// Points standard error at /dev/null (libraries must not write on the display) and
// answers a duplicate of what it was, for arm_terminal_give_back(); -1 when it could not.
// In a sanitizer build the sanitizer's reports go to that duplicate meanwhile.
int point_stderr_away() noexcept;

// Gives the terminal back if it is taken: ends synchronized output, pops the kitty flags
// if pushed, resets the colours, places the cursor, gives the game's modes back as found
// (the cursor shown last), puts the line discipline back (dropping unread input) and
// standard error. True when it did. No signal interrupts it. Async-signal-safe; safe to
// call any number of times.
bool give_back_terminal() noexcept;

// Writes all of `size` bytes, going on after partial writes and interruptions. False on
// an error of the descriptor. Async-signal-safe.
bool write_fully(int fd, const char* data, unsigned long size) noexcept;

}  // namespace psr::posix
