#pragma once
// PtySession: the built program run in a pseudo-terminal, its output read back through a
// terminal emulator (libvterm), for end-to-end tests.
//
// The child gets a fresh session with the pseudo-terminal's slave as its controlling
// terminal and standard input, output and error. Everything it writes is kept as raw
// bytes and fed into the emulator, whose answers (device attributes and the like) go
// back to the program as a terminal's would. The test side keeps a slave descriptor open,
// so the terminal's line discipline can be read after the program has gone.
//
// Time: every wait is bounded by a timeout and sleeps in poll() on the pseudo-terminal;
// nothing here sleeps for a fixed time. Positions are 1-based, rows then columns.
// One thread; not copyable.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace psr::e2e {

using Timeout = std::chrono::milliseconds;
// Generous, for sanitizer builds on a loaded machine; a passing wait returns at once.
inline constexpr Timeout kDefaultTimeout{10'000};

// The program under test: $PSR_BINARY, else the one this build made.
std::string program_path();

struct SessionOptions {
  int rows = 25;
  int columns = 80;
  std::string program = program_path();
  std::vector<std::string> arguments;
  // Changes to the child's environment: a value sets, nothing unsets. Before these,
  // TERM is xterm-256color, COLORTERM is unset, SDL_AUDIODRIVER is dummy, LANG is C.UTF-8
  // and LC_ALL and LC_CTYPE are unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // The child's working directory, when it is not to be the test's.
  std::string working_directory;
  // Signals the child starts with ignored (as under nohup).
  std::vector<int> ignored_signals;
  // Standard descriptors the child starts without (as after `2>&-`).
  std::vector<int> closed_descriptors;
  // Standard descriptors the child starts with the terminal opened anew with these flags
  // (as after `0>/dev/tty`, which opens it for writing only).
  std::vector<std::pair<int, int>> reopened_descriptors;
  // The row count the terminal reports, when it is to differ from the emulator's.
  std::optional<int> reported_rows;
  // What the terminal shows before the program starts, as a shell would have written it
  // (text, line ends, modes); the program's view of the terminal starts from there.
  std::string shown_before;
  // Whether the terminal, growing, pulls lines back from its scrollback onto the top of
  // the screen and moves everything down, as xterm does.
  bool pulls_back_lines_on_grow = false;
  // Whether the terminal answers the kitty keyboard protocol's flags query (the keys it
  // sends are the test's to choose).
  bool speaks_kitty_keyboard = false;
  // Whether the emulator reads UTF-8; otherwise it is an 8-bit terminal (0x80-0x9F are C1
  // controls to it).
  bool utf8 = true;
};

struct Color {
  bool is_default = true;                     // the terminal's default colour (no SGR colour given)
  bool indexed = false;                       // given as a palette index ...
  int index = 0;                              // ... 0-15, or
  std::uint8_t red = 0, green = 0, blue = 0;  // as 24-bit colour
  friend bool operator==(const Color&, const Color&) = default;
};

struct Cell {
  char32_t character = U' ';  // an empty cell reads as a space
  Color foreground;
  Color background;
  bool blink = false;
  bool bold = false;
};

struct Cursor {
  int row = 1;
  int column = 1;
  bool visible = true;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

class PtySession {
 public:
  // Starts the program; started() tells whether that worked.
  explicit PtySession(SessionOptions options = {});
  // Ends a program still running (SIGKILL) and closes everything.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Input as the terminal would send it.
  void send(std::string_view bytes);
  void send_signal(int signal_number);
  // Changes the terminal's size (the program gets SIGWINCH).
  void resize(int rows, int columns);
  // Closes the terminal's master side: the terminal hangs up.
  void hang_up();
  // The terminal stops taking output, as a flow-controlled terminal or a hung
  // multiplexer does: its buffer is filled to the brim (with bytes that are never read)
  // and nothing more is read from it. False when the buffer could not be filled.
  bool stop_reading();
  // From here on the terminal's answers to the program's queries are held back, as a slow
  // terminal's; release_answers() sends what was held and answers at once again.
  void hold_answers() { holding_answers_ = true; }
  void release_answers();
  // Draws `bytes` on the emulator's screen as if the terminal itself had put them there
  // (a reflow, a line pulled back from its scrollback); the program sees nothing of it.
  void draw_locally(std::string_view bytes);

  // Reads output until `condition` holds (checked after each read, and first at once).
  bool wait_until(const std::function<bool()>& condition, Timeout timeout = kDefaultTimeout);
  // Until `text` (UTF-8) stands at row, column.
  bool wait_for_text(int row, int column, std::string_view text, Timeout timeout = kDefaultTimeout);
  // Reads whatever output comes within `timeout` (for checking that nothing changes).
  void read_for(Timeout timeout);
  // Until the program's own thread sleeps in its wait for input (ppoll), as the kernel
  // reports it: from then on, what the terminal sends comes while the program waits for
  // it, never before. False when the program ends first or not within `timeout`. Output
  // meanwhile is read in.
  bool wait_until_program_waits(Timeout timeout = kDefaultTimeout);

  // The program's wait status once it has ended; nothing if it has not within `timeout`.
  // The output written up to its end is read in.
  std::optional<int> wait_exit(Timeout timeout = kDefaultTimeout);
  // Until the program has stopped (SIGSTOP, SIGTSTP's default); the output up to then is
  // read in.
  bool wait_stopped(Timeout timeout = kDefaultTimeout);

  // The screen as the emulator shows it.
  Cell cell(int row, int column) const;
  // `length` cells from row, column as UTF-8 (a whole row when length is 0).
  std::string text(int row, int column = 1, int length = 0) const;
  Cursor cursor() const;
  // Lines the emulator has scrolled off its top (and not pulled back).
  int scrolled_lines() const;
  // Those lines as UTF-8, oldest first, without trailing blanks.
  std::vector<std::string> scrollback() const;

  // Every byte the program wrote, in order.
  const std::string& output() const { return output_; }
  // The terminal's line discipline now, and as it was before the program started.
  termios terminal_mode() const;
  const termios& initial_mode() const { return initial_mode_; }
  // What waits unread in the terminal's input queue, for whoever reads it next (the
  // shell); it is taken out.
  std::string unread_input();

 private:
  struct VTermCallbacks;  // the emulator's callbacks, which reach the members below
  friend struct VTermCallbacks;
  // One poll() of at most `slice` and the reads it allows; false when the time ran out or
  // nothing can come. The program's end or stop is seen by waitpid, not by the descriptor
  // (the kept slave keeps it open): a wait for either looks again after each slice.
  bool pump(std::chrono::steady_clock::time_point until, Timeout slice = Timeout{50});
  void feed(const char* bytes, std::size_t length);

  int master_fd_ = -1;
  int slave_fd_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  termios initial_mode_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  bool reading_ = true;
  bool pulls_back_lines_ = false;
  bool speaks_kitty_keyboard_ = false;
  bool holding_answers_ = false;
  std::string held_answers_;
  struct SavedLine;  // the emulator's cells of one line
  std::vector<SavedLine> scrollback_;
  std::string output_;
};

// Whether the line disciplines agree on what a shell relies on: echo, canonical input,
// signals, flow control, CR/NL translation, output processing, VMIN and VTIME.
bool same_line_discipline(const termios& left, const termios& right);

// The wait status in words ("exited 0", "killed by signal 15"), for test messages.
std::string describe_status(int status);

}  // namespace psr::e2e
