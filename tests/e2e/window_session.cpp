/*
 * Runs the program as a child process on a private X server and drives it from outside. The
 * display has to be up before a WindowSession is made, since the session copies its name at
 * construction. Pictures come by two paths: the file the program writes, and a shot of the whole
 * screen cut down to the window. Keys and closing go through a window id that is searched for
 * afresh on each call, and the exit status kept by wait_exit tells the destructor whether a child
 * is left to end.
 */
#include "e2e/window_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "e2e/pty_session.hpp"
#include "e2e/window_close.hpp"

namespace psr::e2e {
namespace {

constexpr std::chrono::milliseconds kLookAgain{20};
constexpr const char* kFrameFileVariable = "PSR_TEST_FRAME_FILE";
constexpr const char* kWindowTitle = "Paper-Scissors-Rock";
constexpr std::string_view kFrameHeader = "P6\n720 400\n255\n";
// For the sanitizer builds: leaks of the display's libraries are theirs, and the program's
// standard error is compared, so the suppressions used are not listed there.
const std::filesystem::path kLeakSuppressions =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "sanitizers" / "lsan.supp";

// The process id keeps parallel test runs apart and the counter keeps sessions within one run
// apart: process 4321 gets psr_window_4321_1_frame.ppm, then psr_window_4321_2_stderr.txt.
std::string temp_path(const std::string& name) {
  static int count = 0;
  return testing::TempDir() + "psr_window_" + std::to_string(getpid()) + "_" +
         std::to_string(++count) + "_" + name;
}

void to_null(int fd) {
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, fd);
  close(null_fd);
}

// A command's standard output, run through the shell with the display set.
std::string output_of(const std::string& display, const std::string& command) {
  // The time limit keeps a command that waits for something that never comes from hanging the
  // test; the output is then whatever was written so far, often nothing.
  const std::string line = "DISPLAY=" + display + " timeout 10 " + command + " 2>/dev/null";
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[65536];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
  pclose(pipe);
  return out;
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    setsid();
    to_null(STDIN_FILENO);
    to_null(STDOUT_FILENO);
    to_null(STDERR_FILENO);
    // The write end of the pipe stays open across exec, so its number can be handed to Xvfb as an
    // argument.
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
           "1024x768x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the parent's copy closed, the read below sees end of file as soon as Xvfb dies, instead
  // of waiting out the poll. The name then stays empty, which is how started() reports failure.
  close(fds[1]);
  // Xvfb writes the display number it took once it accepts clients.
  std::string number;
  pollfd ready{fds[0], POLLIN, 0};
  // The ten seconds apply to each byte, not to the whole number.
  while (poll(&ready, 1, 10'000) == 1) {
    char byte = 0;
    if (read(fds[0], &byte, 1) != 1 || byte == '\n') break;
    number += byte;
  }
  close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
  end();
}

void XvfbDisplay::end() {
  // Guards against kill(-1), which would signal every process the user may signal. Resetting pid_
  // below lets the destructor follow an explicit end().
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

WindowSession::WindowSession(const XvfbDisplay& display, const WindowSessionOptions& options)
    : display_(display.name()),
      frame_path_(temp_path("frame.ppm")),
      error_path_(temp_path("stderr.txt")) {
  std::vector<std::pair<std::string, std::optional<std::string>>> environment = {
      {"DISPLAY", display_},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"SDL_AUDIODRIVER", "dummy"},
      {kFrameFileVariable, frame_path_},
      {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" + kLeakSuppressions.string()},
  };
  // The caller's changes come last and are applied in order, so they override the defaults:
  // DISPLAY paired with nothing ends up unset although it was set first.
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  const std::string program = program_path();
  std::vector<std::string> arguments = {program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  pid_ = fork();
  // The parent leaves here, also when fork failed and pid_ is -1; the rest of the constructor runs
  // in the child and ends in exec or _exit.
  if (pid_ != 0) return;
  // A new session has no controlling terminal, so the program cannot reach the one the tests run
  // from.
  setsid();
  for (const auto& [name, value] : environment) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  to_null(STDIN_FILENO);
  to_null(STDOUT_FILENO);
  const int error_fd = open(error_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(error_fd, STDERR_FILENO);
  close(error_fd);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Unlike exit, this skips the exit handlers and buffered output copied from the test process.
  _exit(127);
}

WindowSession::~WindowSession() {
  // Once the status is known the child has been reaped and its number may belong to another
  // process, so it must not be signalled.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::remove(frame_path_.c_str());
  std::remove(error_path_.c_str());
}

std::optional<PixelFrame> WindowSession::frame() const {
  std::ifstream file(frame_path_, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::size_t pixels = PixelFrame::kWidth * PixelFrame::kHeight;
  // The exact size, 15 header bytes and 720 x 400 x 3 of pixels, rules out a file caught half
  // written; the waiting callers simply look again.
  if (bytes.size() != kFrameHeader.size() + pixels * 3 || !bytes.starts_with(kFrameHeader)) {
    return std::nullopt;
  }
  PixelFrame frame;
  const auto* rgb = reinterpret_cast<const unsigned char*>(bytes.data() + kFrameHeader.size());
  for (std::size_t i = 0; i < pixels; ++i) {
    // Packs red, green and blue as 0xRRGGBB: bytes 12, 34, 56 in hexadecimal become 0x123456.
    frame.pixels[i] =
        std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  return frame;
}

std::optional<PixelFrame> WindowSession::wait_for_frame(
    const std::function<bool(const PixelFrame&)>& test, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looking comes before the deadline check, so even a zero timeout gets one look.
    if (std::optional<PixelFrame> found = frame(); found && test(*found)) return found;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(kLookAgain);
  }
}

std::optional<unsigned long> WindowSession::window_id() {
  // The search itself waits for a window to appear, and the anchors demand the whole title. If
  // several ids are printed, stoul takes the first.
  const std::string out =
      output_of(display_, std::string("xdotool search --sync --name '^") + kWindowTitle + "$'");
  if (out.empty()) return std::nullopt;
  return std::stoul(out);
}

std::optional<PixelFrame> WindowSession::window_picture() {
  const std::optional<unsigned long> id = window_id();
  if (!id) return std::nullopt;
  // X=, Y=, WIDTH=, HEIGHT= lines.
  const std::string geometry =
      output_of(display_, "xdotool getwindowgeometry --shell " + std::to_string(*id));
  const auto value = [&](const std::string& name) {
    const std::size_t at = geometry.find(name + "=");
    return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + name.size() + 1);
  };
  const int left = value("X"), top = value("Y");
  // A missing value reads as -1, so it is refused here along with a window that begins off the
  // screen.
  if (value("WIDTH") != PixelFrame::kWidth || value("HEIGHT") != PixelFrame::kHeight || left < 0 ||
      top < 0) {
    return std::nullopt;
  }
  // The whole screen as a binary PPM of 8 bits a colour: its header, then RGB bytes.
  const std::string screen =
      output_of(display_, "sh -c 'xwd -root -silent | xwdtopnm 2>/dev/null | pnmdepth 255'");
  int width = 0, height = 0, max_value = 0, header_bytes = 0;
  // %n stores the bytes read so far but is not counted in the result, hence 3. For "P6\n1024
  // 768\n255\n" it gives 15, and the one whitespace byte after it puts the first pixel at 16.
  if (std::sscanf(screen.c_str(), "P6 %d %d %d%n", &width, &height, &max_value, &header_bytes) !=
          3 ||
      max_value != 255 || left + PixelFrame::kWidth > width || top + PixelFrame::kHeight > height) {
    return std::nullopt;
  }
  const std::size_t first = static_cast<std::size_t>(header_bytes) + 1;
  if (screen.size() < first + static_cast<std::size_t>(width * height * 3)) return std::nullopt;
  PixelFrame picture;
  for (int y = 0; y < PixelFrame::kHeight; ++y) {
    for (int x = 0; x < PixelFrame::kWidth; ++x) {
      // Steps over whole screen rows, not window rows: on a screen 1024 wide, a window at left 20,
      // top 10 starts (10 * 1024 + 20) * 3 = 30780 bytes into the pixels.
      const auto* rgb = reinterpret_cast<const unsigned char*>(
          screen.data() + first + static_cast<std::size_t>(((top + y) * width + left + x) * 3));
      picture.pixels[static_cast<std::size_t>(y * PixelFrame::kWidth + x)] =
          std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
    }
  }
  return picture;
}

std::optional<PixelFrame> WindowSession::wait_for_window_picture(
    const std::function<bool(const PixelFrame&)>& test, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (std::optional<PixelFrame> found = window_picture(); found && test(*found)) return found;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(kLookAgain);
  }
}

bool WindowSession::type(const std::string& keys) {
  const std::optional<unsigned long> id = window_id();
  if (!id) return false;
  // The keys go to whichever window has the focus, so focusing must finish first. They stand
  // unquoted, so names separated by spaces are pressed one after another.
  const std::string command = "DISPLAY=" + display_ + " timeout 10 xdotool windowfocus --sync " +
                              std::to_string(*id) + " key --delay 30 " + keys;
  return std::system(command.c_str()) == 0;
}

bool WindowSession::close_window() {
  const std::optional<unsigned long> id = window_id();
  return id && ask_window_to_close(display_, *id);
}

bool WindowSession::destroy_window() {
  const std::optional<unsigned long> id = window_id();
  // The namespace is needed because the member of the same name hides the free function.
  return id && e2e::destroy_window(display_, *id);
}

bool WindowSession::cut_window_client() {
  const std::optional<unsigned long> id = window_id();
  return id && e2e::cut_window_client(display_, *id);
}

std::optional<int> WindowSession::wait_exit(std::chrono::milliseconds timeout) {
  // A child can be reaped only once; without the kept status a second call would find no child and
  // run to its timeout.
  if (status_) return status_;
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      return status_;
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(kLookAgain);
  }
}

std::string WindowSession::standard_error() const {
  std::ifstream file(error_path_);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace psr::e2e
