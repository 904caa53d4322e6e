/*
 * Starts helper programs with fork and exec, and collects what they print and how they end. A
 * caller builds the variables with isolated_environment and hands them to spawn, which returns a
 * pid that the caller must later reap. run does the whole cycle itself: it reads a pipe until end
 * of file or the deadline, then waits for the exit, and falls back on kill_and_reap when time runs
 * out.
 */
#include "e2e/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace psr::e2e {
namespace {

// Prefixes ending in "=" match one variable only: "DISPLAY=:0" is dropped, "DISPLAY_X=1" is kept.
bool leads_elsewhere(std::string_view entry) {
  for (std::string_view prefix :
       {"PULSE_", "PIPEWIRE_", "SDL_", "XDG_", "DBUS_", "DISPLAY=", "WAYLAND_DISPLAY=", "JACK_"}) {
    if (entry.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// The pointers borrow from `strings`, which must stay unchanged until exec; the closing null is
// how exec finds the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& text : strings) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Environment isolated_environment(const Environment& extra) {
  Environment out;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!leads_elsewhere(*entry)) out.emplace_back(*entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    // With "/usr/bin:/bin" the colon is at 8, so "/usr/bin" is tried first, then 9 characters go
    // and "/bin" is left.
    const std::string candidate = std::string(rest.substr(0, colon)) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

pid_t spawn(const std::vector<std::string>& argv, const Environment& environment, int output_fd) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = environment;
  std::vector<char*> argument_pointers = pointers(arguments);
  std::vector<char*> variable_pointers = pointers(variables);
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test ended before the line above
    const int out = output_fd >= 0 ? output_fd : null_fd;
    // Copies made by dup2 lack close-on-exec, so these three survive the exec while the originals
    // close.
    dup2(null_fd, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // The lookup uses the PATH of the test, as on_path does, not the one in `environment`.
    execvpe(argument_pointers[0], argument_pointers.data(), variable_pointers.data());
    // Unlike exit, _exit does not flush the test's copied buffers or run its exit handlers.
    _exit(127);
  }
  if (null_fd >= 0) close(null_fd);
  return pid;
}

std::optional<std::string> run(const std::vector<std::string>& argv, const Environment& environment,
                               std::chrono::milliseconds timeout) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = spawn(argv, environment, fds[1]);
  // While the test held this end open, the read below would never see end of file.
  close(fds[1]);
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t count = read(fds[0], buffer, sizeof buffer);
    if (count <= 0) break;
    output.append(buffer, static_cast<std::size_t>(count));
  }
  close(fds[0]);
  // Without this, waitpid would take -1 to mean any child.
  if (pid <= 0) return std::nullopt;
  int status = 0;
  // A child can close its output before it exits, so the wait shares the same deadline.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill_and_reap(pid);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

void kill_and_reap(pid_t pid) {
  // To kill, 0 means the caller's process group and -1 nearly every process.
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace psr::e2e
