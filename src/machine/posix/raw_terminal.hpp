#pragma once
// The terminal's line discipline: the one place that knows termios.
//
// Raw mode is what the keyboard hardware gives a PC program: every byte at once, no echo,
// no line editing, no signals from Ctrl+C / Ctrl+Z / Ctrl+\, no flow control from
// Ctrl+S / Ctrl+Q. Output processing stays as found, so a line feed still returns the
// carriage on terminals that expect it.
//
// The mode found by take_raw_mode() is kept in process-wide storage, because
// leave_raw_mode() must work from a signal handler: it calls only tcsetattr() and
// tcflush(), and raw_mode_in_effect() only tcgetattr().
#include <optional>

#include "machine/terminal_size.hpp"

namespace psr::posix {

// Remembers the mode of the terminal on `fd` and switches it to raw mode. Input typed
// before is kept: it becomes the first keys. False when `fd` is not a terminal or
// refuses the mode.
bool take_raw_mode(int fd) noexcept;

// Raw mode again, derived from the mode remembered (after the terminal was given back
// for a while, as when the program was stopped and continued).
bool reapply_raw_mode() noexcept;

// Puts the mode found back, discarding input not yet read (stray keys and late answers
// to queries must not reach the shell), without waiting for output to drain. Does nothing
// when raw mode was never entered. Async-signal-safe.
void leave_raw_mode() noexcept;
// The next leave_raw_mode() keeps the input not yet read: every answer awaited has been
// read, so what follows was typed for the shell. Until raw mode is entered again.
void keep_unread_input_on_leave() noexcept;

// Whether the terminal's mode is the raw mode derived from the one remembered, as it is
// once take_raw_mode() or reapply_raw_mode() has changed it. Async-signal-safe.
bool raw_mode_in_effect() noexcept;

// The terminal's size in cells; nothing when the terminal does not tell.
std::optional<TerminalSize> window_size(int fd) noexcept;

}  // namespace psr::posix
