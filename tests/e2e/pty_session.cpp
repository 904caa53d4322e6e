/*
 * Runs a program on a pseudo-terminal and mirrors what it writes into a libvterm screen that tests
 * can query. The constructor sets up the terminal and the emulator before it forks. The waiting
 * methods loop around pump(), which reads the master and passes the bytes to feed(); from there
 * they go to the raw log and the emulator, whose callbacks record scrollback and cursor visibility
 * and send answers back. The screen therefore catches up with the program only while a test waits.
 * A child's end can be collected just once, so it is kept in exit_status_, which later waits,
 * signals and the destructor consult.
 */
#include "e2e/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#ifndef PSR_BINARY_PATH
// Started with execv(), which does no PATH search: a bare name is looked up in the child's working
// directory.
#define PSR_BINARY_PATH "psr"
#endif

namespace psr::e2e {
namespace {

// How soon a wait for the program's end or stop sees it: tests that start a program for
// every run of a race would otherwise spend most of their time waiting for the slice.
constexpr Timeout kStatusSlice{2};

// Takes the text as valid UTF-8. For C3 A9 the lead gives length 2 and the bits 0x03, and (0x03 <<
// 6) | 0x29 makes U+00E9.
std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1   ? lead
                    : length == 2 ? lead & 0x1FU
                    : length == 3 ? lead & 0x0FU
                                  : lead & 0x07U;
    // The bound on the text's size keeps a sequence cut off at the end from being read past it.
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k) {
      code =
          (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3FU);
    }
    out += code;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// The reverse of decode_utf8(): U+2500 falls in the three-byte range and becomes E2 94 80.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A default colour still carries its concrete value in the other fields, so a check for the
// default must look at is_default and not compare with Color{}. An indexed colour leaves red,
// green and blue at 0, which lets Color{false, true, 6} compare equal.
Color color_of(const VTermColor& color, bool foreground) {
  Color out;
  out.is_default =
      foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color);
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    out.indexed = true;
    out.index = color.indexed.idx;
  } else {
    out.red = color.rgb.red;
    out.green = color.rgb.green;
    out.blue = color.rgb.blue;
  }
  return out;
}

// The child's side, between fork and exec: only what is safe there.
[[noreturn]] void exec_child(int slave_fd, const SessionOptions& options) {
  // Comes first because the steps below work on the descriptors 0 to 2 that it sets up. Failures
  // leave through _exit(), which runs none of the exit handlers copied from the test process.
  if (login_tty(slave_fd) != 0) _exit(126);
  // The crash tests must not leave core files behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // An ignored signal stays ignored across exec, while a handler would be reset.
  for (int signal_number : options.ignored_signals) signal(signal_number, SIG_IGN);
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) {
    _exit(126);
  }
  // Done before any descriptor is closed: ttyname() needs standard input, and with 0 to 2 all
  // taken open() returns a higher number, so closing it does not close fd itself.
  for (const auto& [fd, flags] : options.reopened_descriptors) {
    const int opened = open(ttyname(STDIN_FILENO), flags | O_NOCTTY);
    if (opened < 0 || dup2(opened, fd) != fd) _exit(126);
    close(opened);
  }
  for (int fd : options.closed_descriptors) close(fd);
  setenv("TERM", "xterm-256color", 1);
  unsetenv("COLORTERM");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  // Applied after the defaults above so that a test can override them, such as SDL_AUDIODRIVER.
  for (const auto& [name, value] : options.environment) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(options.program.c_str()));
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // Returns only on failure, so 127 means the program could not be executed and 126 that the setup
  // before it failed.
  execv(options.program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

struct PtySession::SavedLine {
  std::vector<VTermScreenCell> cells;
};

// Plain static functions, as the C library needs; `user` is the session. They run inside the vterm
// calls that feed or resize the emulator, on the same thread.
struct PtySession::VTermCallbacks {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<PtySession*>(user)->cursor_visible_ = value->boolean != 0;
    }
    return 1;
  }
  static int pushline(int columns, const VTermScreenCell* cells, void* user) {
    static_cast<PtySession*>(user)->scrollback_.push_back(
        {std::vector<VTermScreenCell>(cells, cells + columns)});
    return 1;
  }
  static int popline(int columns, VTermScreenCell* cells, void* user) {
    auto* session = static_cast<PtySession*>(user);
    // Returning 0 tells libvterm that there is no line to pull back, and the rows gained stay
    // blank.
    if (!session->pulls_back_lines_ || session->scrollback_.empty()) return 0;
    const std::vector<VTermScreenCell>& line = session->scrollback_.back().cells;
    // The line has the width the screen had when it scrolled off. One saved at 50 columns and
    // pulled back at 100 gets blanks in columns 51 to 100; a longer one is cut.
    for (int column = 0; column < columns; ++column) {
      if (static_cast<std::size_t>(column) < line.size()) {
        cells[column] = line[static_cast<std::size_t>(column)];
      } else {
        cells[column] = VTermScreenCell{};
        // libvterm steps through the line by cell width, so a width of 0 would not move it on.
        cells[column].width = 1;
      }
    }
    session->scrollback_.pop_back();
    return 1;
  }
  static void output(const char* bytes, std::size_t length, void* user) {
    auto* session = static_cast<PtySession*>(user);
    // Held answers are joined in order for release_answers(). After hang_up() there is no master,
    // and an answer is dropped.
    if (session->holding_answers_) {
      session->held_answers_.append(bytes, length);
    } else if (session->master_fd_ >= 0) {
      [[maybe_unused]] const ssize_t written = write(session->master_fd_, bytes, length);
    }
  }
};

// An empty PSR_BINARY counts as unset.
std::string program_path() {
  const char* path = std::getenv("PSR_BINARY");
  return path != nullptr && *path != '\0' ? path : PSR_BINARY_PATH;
}

// If openpty() or fork() fails, pid_ stays -1 and started() is false. The kernel may be told
// another row count than the emulator has, for example 65535 against 25.
PtySession::PtySession(SessionOptions options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.reported_rows.value_or(options.rows));
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (openpty(&master_fd_, &slave_fd_, nullptr, nullptr, &size) != 0) return;
  // The program must not inherit these two: a copy of the master in the child would keep the
  // terminal from hanging up in hang_up().
  fcntl(master_fd_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_fd_, F_SETFD, FD_CLOEXEC);
  // Non-blocking, so that the read loop in pump() ends once the terminal is drained.
  fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
  // Taken before the fork, so it cannot contain a change made by the program.
  tcgetattr(slave_fd_, &initial_mode_);

  vterm_ = vterm_new(options.rows, options.columns);
  vterm_set_utf8(vterm_, options.utf8 ? 1 : 0);
  vterm_output_set_callback(vterm_, &VTermCallbacks::output, this);
  screen_ = vterm_obtain_screen(vterm_);
  // Static because libvterm keeps the pointer and does not copy the table.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &VTermCallbacks::settermprop;
    c.sb_pushline = &VTermCallbacks::pushline;
    c.sb_popline = &VTermCallbacks::popline;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
  pulls_back_lines_ = options.pulls_back_lines_on_grow;
  speaks_kitty_keyboard_ = options.speaks_kitty_keyboard;
  // Written straight to the emulator and not through feed(), so output() holds only what the
  // program wrote.
  if (!options.shown_before.empty()) {
    vterm_input_write(vterm_, options.shown_before.data(), options.shown_before.size());
  }

  const pid_t pid = fork();
  if (pid == 0) {
    // login_tty() needs its own descriptor: the one kept here must stay open.
    exec_child(dup(slave_fd_), options);
  }
  pid_ = pid;
}

PtySession::~PtySession() {
  // A collected pid may already belong to another process, so only a child not yet waited for is
  // killed. The waitpid() then leaves no zombie.
  if (pid_ > 0 && !exit_status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_fd_ >= 0) close(master_fd_);
  if (slave_fd_ >= 0) close(slave_fd_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void PtySession::send(std::string_view bytes) {
  // A write may take only part of the bytes. When the input queue is full, this waits up to 100 ms
  // for room and tries again; any other error drops the rest.
  while (!bytes.empty() && master_fd_ >= 0) {
    const ssize_t written = write(master_fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno != EINTR && errno != EAGAIN) return;
      pollfd fd{master_fd_, POLLOUT, 0};
      poll(&fd, 1, 100);
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PtySession::send_signal(int signal_number) {
  if (pid_ > 0 && !exit_status_) kill(pid_, signal_number);
}

void PtySession::resize(int rows, int columns) {
  // The emulator changes first, so that what the program draws after its SIGWINCH meets a screen
  // of the new size. The kernel sends no signal when the size stays the same.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_fd_, TIOCSWINSZ, &size);
}

void PtySession::release_answers() {
  // Cleared before the call below, which would otherwise put the bytes back among the held ones.
  holding_answers_ = false;
  const std::string held = std::move(held_answers_);
  held_answers_.clear();
  VTermCallbacks::output(held.data(), held.size(), this);
}

void PtySession::draw_locally(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void PtySession::hang_up() {
  // Setting both descriptors to -1 makes a second call harmless and tells the other methods that
  // the terminal is gone: pump() then returns false at once.
  if (master_fd_ >= 0) close(master_fd_);
  master_fd_ = -1;
  // The kept slave would hold the terminal open: a hang-up means no one has it.
  if (slave_fd_ >= 0) close(slave_fd_);
  slave_fd_ = -1;
}

bool PtySession::stop_reading() {
  if (master_fd_ < 0) return false;
  char name[64];
  if (ptsname_r(master_fd_, name, sizeof name) != 0) return false;
  // A description of its own: the program's descriptors must stay blocking.
  const int fd = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // Set before filling and never set back, so pump() cannot drain the buffer again.
  reading_ = false;
  const std::string filler(4096, '.');
  bool full = false;
  // Far more than any terminal buffers: a buffer that never fills is a failure.
  for (int chunk = 0; chunk < 4096 && !full; ++chunk) {
    const ssize_t written = write(fd, filler.data(), filler.size());
    // Only EAGAIN proves the buffer full. A short write just leads to another try, up to 4096
    // chunks of 4096 bytes, or 16 MiB.
    full = written < 0 && errno == EAGAIN;
  }
  close(fd);
  return full;
}

void PtySession::feed(const char* bytes, std::size_t length) {
  const std::size_t start = output_.size();
  output_.append(bytes, length);
  if (speaks_kitty_keyboard_) {
    // The emulator does not know the kitty keyboard protocol: its flags query is answered
    // here, in its place among the emulator's answers.
    constexpr std::string_view kQuery = "\x1b[?u";
    // Starts up to four bytes back, the query's length, to find one split between two reads.
    const std::size_t at = output_.find(kQuery, start >= kQuery.size() ? start - kQuery.size() : 0);
    if (at != std::string::npos && at + kQuery.size() > start) {
      // The part of these bytes that completes the query. With start at 10 and the query at 8, it
      // is 8 + 4 - 10 = 2. A query at 6 ended in the earlier bytes, as 6 + 4 is not beyond 10, and
      // is not answered again.
      const std::size_t before = at + kQuery.size() - start;
      vterm_input_write(vterm_, bytes, before);
      VTermCallbacks::output("\x1b[?0u", 6, this);
      bytes += before;
      length -= before;
    }
  }
  vterm_input_write(vterm_, bytes, length);
}

bool PtySession::pump(std::chrono::steady_clock::time_point until, Timeout slice) {
  if (master_fd_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      until - std::chrono::steady_clock::now());
  // Time left of exactly 0 still allows one poll and read, which is what read_for(Timeout{0})
  // relies on.
  if (left.count() < 0) return false;
  // A terminal that stopped reading still lets the time pass.
  pollfd fd{reading_ ? master_fd_ : -1, POLLIN, 0};
  const int slice_ms = static_cast<int>(std::min<long long>(left.count(), slice.count()));
  const int ready = poll(&fd, 1, slice_ms);
  // A signal that interrupts the poll is no reason to give up, so the caller goes round again.
  // True does not mean that bytes came, only that waiting may go on.
  if (ready < 0) return errno == EINTR;
  char buffer[8192];
  while (reading_) {
    const ssize_t count = read(master_fd_, buffer, sizeof buffer);
    if (count <= 0) break;
    feed(buffer, static_cast<std::size_t>(count));
  }
  return true;
}

bool PtySession::wait_until(const std::function<bool()>& condition, Timeout timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // The condition is checked once more because the time may have run out just after the last
    // read.
    if (!pump(until)) return condition();
  }
  return true;
}

bool PtySession::wait_for_text(int row, int column, std::string_view wanted, Timeout timeout) {
  // Compared by code point, one to a cell, so a two-byte character moves the column by one and not
  // by two.
  const std::u32string codes = decode_utf8(wanted);
  return wait_until(
      [&] {
        for (std::size_t i = 0; i < codes.size(); ++i) {
          if (cell(row, column + static_cast<int>(i)).character != codes[i]) return false;
        }
        return true;
      },
      timeout);
}

void PtySession::read_for(Timeout timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (pump(until)) {
  }
}

bool PtySession::wait_until_program_waits(Timeout timeout) {
  if (pid_ <= 0 || exit_status_) return false;
  // The first field is the number of the system call the thread is blocked in, or
  // "running".
  const std::string path =
      "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/syscall";
  // Opened anew each time for a fresh state. "running" does not parse as a number and so counts as
  // not waiting. The main thread's id equals the pid, hence the same number twice in the path.
  const auto in_ppoll = [&] {
    std::ifstream file(path);
    long number = -1;
    return static_cast<bool>(file >> number) && number == SYS_ppoll;
  };
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (in_ppoll()) return true;
    int status = 0;
    // An ended program is collected here, so its status must be stored for a later wait_exit().
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_status_ = status;
      read_for(Timeout{0});
      return false;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    // After a hang-up pump() returns at once; the empty poll keeps this loop from spinning.
    if (!pump(until, kStatusSlice)) {
      pollfd none{-1, 0, 0};
      poll(&none, 1, static_cast<int>(kStatusSlice.count()));
    }
  }
}

std::optional<int> PtySession::wait_exit(Timeout timeout) {
  // A second waitpid() for the same child would fail, so repeated calls get the stored status.
  if (exit_status_) return exit_status_;
  if (pid_ <= 0) return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exit_status_ = status;
      // What it wrote last is still in the pseudo-terminal.
      read_for(Timeout{0});
      // read_for() may find its zero time already past and read nothing, so the rest is drained
      // here without a deadline.
      if (master_fd_ >= 0 && reading_) {
        char buffer[8192];
        ssize_t count;
        while ((count = read(master_fd_, buffer, sizeof buffer)) > 0) {
          feed(buffer, static_cast<std::size_t>(count));
        }
      }
      return exit_status_;
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    if (!pump(until, kStatusSlice)) {
      // No terminal left to poll: wait for the child alone, still bounded.
      pollfd none{-1, 0, 0};
      poll(&none, 1, static_cast<int>(kStatusSlice.count()));
    }
  }
}

bool PtySession::wait_stopped(Timeout timeout) {
  if (pid_ <= 0 || exit_status_) return false;
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // WUNTRACED reports stops as well as ends. An end is stored and gives false; a stop is not
    // stored, since the program can be continued.
    const pid_t done = waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (done == pid_) {
      if (!WIFSTOPPED(status)) {
        exit_status_ = status;
        return false;
      }
      read_for(Timeout{0});
      return true;
    }
    // Unlike wait_exit(), this gives up at once when the terminal has been hung up.
    if (std::chrono::steady_clock::now() >= until || !pump(until, kStatusSlice)) return false;
  }
}

Cell PtySession::cell(int row, int column) const {
  Cell out;
  VTermScreenCell raw{};
  // libvterm counts from 0, callers from 1. A position off the screen reads as a default blank
  // cell.
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw) == 0) return out;
  out.character = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
  out.foreground = color_of(raw.fg, true);
  out.background = color_of(raw.bg, false);
  out.blink = raw.attrs.blink != 0;
  out.bold = raw.attrs.bold != 0;
  return out;
}

std::string PtySession::text(int row, int column, int length) const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vterm_, &rows, &columns);
  // With length 0 the text runs from `column` to the right edge; text(5, 8, 3) covers columns 8, 9
  // and 10.
  const int last = length == 0 ? columns : column + length - 1;
  std::string out;
  for (int c = column; c <= last; ++c) append_utf8(out, cell(row, c).character);
  return out;
}

int PtySession::scrolled_lines() const {
  return static_cast<int>(scrollback_.size());
}

std::vector<std::string> PtySession::scrollback() const {
  std::vector<std::string> lines;
  for (const SavedLine& line : scrollback_) {
    std::string text;
    for (const VTermScreenCell& cell : line.cells) {
      append_utf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    }
    // For a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    lines.push_back(std::move(text));
  }
  return lines;
}

Cursor PtySession::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  // The position is asked of the emulator, but visibility comes from the last settermprop
  // callback.
  return Cursor{position.row + 1, position.col + 1, cursor_visible_};
}

termios PtySession::terminal_mode() const {
  termios mode{};
  // After hang_up() there is no slave to ask, and the mode returned is all zeros.
  if (slave_fd_ >= 0) tcgetattr(slave_fd_, &mode);
  return mode;
}

std::string PtySession::unread_input() {
  if (slave_fd_ < 0) return {};
  termios mode{};
  tcgetattr(slave_fd_, &mode);
  // Out of canonical mode a partial line is readable too.
  termios raw = mode;
  raw.c_lflag &= ~tcflag_t{ICANON};
  // With VMIN and VTIME at 0 a read of an empty queue returns 0 at once; the slave is a blocking
  // descriptor, and the loop below would otherwise hang.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // TCSANOW leaves the queue alone, where TCSAFLUSH would discard the very input to be read. The
  // saved mode is put back at the end.
  tcsetattr(slave_fd_, TCSANOW, &raw);
  std::string unread;
  char buffer[256];
  ssize_t count;
  while ((count = read(slave_fd_, buffer, sizeof buffer)) > 0) {
    unread.append(buffer, static_cast<std::size_t>(count));
  }
  tcsetattr(slave_fd_, TCSANOW, &mode);
  return unread;
}

bool same_line_discipline(const termios& left, const termios& right) {
  constexpr tcflag_t kLocal = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;
  constexpr tcflag_t kInput = ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT;
  constexpr tcflag_t kOutput = OPOST | ONLCR;
  // Flags outside the masks may differ without making the result false. The character size is
  // compared too.
  return (left.c_lflag & kLocal) == (right.c_lflag & kLocal) &&
         (left.c_iflag & kInput) == (right.c_iflag & kInput) &&
         (left.c_oflag & kOutput) == (right.c_oflag & kOutput) &&
         (left.c_cflag & CSIZE) == (right.c_cflag & CSIZE) && left.c_cc[VMIN] == right.c_cc[VMIN] &&
         left.c_cc[VTIME] == right.c_cc[VTIME];
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exited " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  // Reached for a stopped program: on Linux a stop by signal 19 is 19 * 256 + 127, shown as
  // "status 4991".
  return "status " + std::to_string(status);
}

}  // namespace psr::e2e
