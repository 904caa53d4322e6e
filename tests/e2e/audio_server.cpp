/*
 * Starts, stops and questions a private audio server for the tests. The constructor makes a
 * temporary directory, derives from it the socket path and one environment each for servers and
 * clients, and then launches the daemons; later starts and queries reuse those values. Readiness
 * is found by polling, and a wait that fails leaves its reason in error_, which started() reads.
 * Daemon pids are kept in starting order and killed in reverse, while the session bus is held
 * apart so that it outlives a restart.
 */
#include "e2e/audio_server.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace psr::e2e {
namespace {

using namespace std::chrono_literals;

// Applies to each wait separately: a first PipeWire start goes through five, for the bus, the
// graph, the pulse socket, an answer and the sink.
constexpr auto kStartBound = 10s;
constexpr auto kLookAgain = 20ms;

// Without reaping it: its pid stays ours until kill_and_reap().
bool still_running(pid_t pid) {
  // Zeroed because waitid() with WNOHANG also returns 0 when the child has not ended; si_pid still
  // being 0 is what marks it as running.
  siginfo_t info{};
  return pid > 0 &&
         waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

}  // namespace

// Also used as the suffix of the parameterised tests' names, where GoogleTest takes only letters,
// digits and underscores.
std::string name_of(ServerKind kind) {
  return kind == ServerKind::PulseAudio ? "PulseAudio" : "PipeWire";
}

std::optional<std::string> AudioServer::missing_program(ServerKind kind) {
  std::vector<std::string> programs = {"pactl", "parecord"};
  if (kind == ServerKind::PulseAudio) {
    programs.emplace_back("pulseaudio");
  } else {
    programs.insert(programs.end(), {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse"});
  }
  for (const std::string& program : programs) {
    if (!on_path(program)) return program;
  }
  return std::nullopt;
}

AudioServer::AudioServer(ServerKind kind) : kind_(kind) {
  std::string pattern = testing::TempDir() + "psr_audio_server_XXXXXX";
  // mkdtemp() writes the chosen name over the X's in place. On failure directory_ stays empty,
  // which tells the destructor that there is nothing to delete.
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "no temporary directory";
    return;
  }
  directory_ = pattern;
  const std::string config = directory_ + "/client.conf";
  // Keeps the PulseAudio client library from launching a server by itself, which would hide that
  // this one is down. The temporary stream closes at the end of the statement, so the file is
  // complete before a client reads it.
  std::ofstream(config) << "autospawn = no\n";
  // Several daemons share this log; with O_APPEND each write lands at the end instead of over
  // another's.
  log_fd_ =
      open((directory_ + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // PulseAudio is told its socket path on the command line, while PipeWire's pulse server puts its
  // socket at pulse/native under XDG_RUNTIME_DIR.
  socket_ = kind == ServerKind::PulseAudio ? directory_ + "/native" : directory_ + "/pulse/native";
  server_environment_ = isolated_environment(
      {"HOME=" + directory_, "XDG_RUNTIME_DIR=" + directory_,
       "XDG_CONFIG_HOME=" + directory_ + "/config", "XDG_STATE_HOME=" + directory_ + "/state",
       "XDG_DATA_HOME=" + directory_ + "/data",
       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + directory_ + "/bus"});
  client_environment_ =
      isolated_environment({"XDG_RUNTIME_DIR=" + directory_, "PULSE_SERVER=unix:" + socket_,
                            "PULSE_CLIENTCONFIG=" + config});
  for (const char* home : {"/config", "/state", "/data"}) {
    std::filesystem::create_directory(directory_ + home);
  }
  if (kind == ServerKind::PipeWire) {
    const std::string bus = directory_ + "/bus";
    // Started here and not in start_processes(), so that restart() finds the same bus still
    // running.
    bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus},
                 server_environment_, log_fd_);
    if (!wait_for_path(bus, bus_, "dbus-daemon")) return;
  }
  start_processes();
}

AudioServer::~AudioServer() {
  // A stopped process takes SIGKILL as it is.
  for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) kill_and_reap(*it);
  // After the daemons, which are its clients.
  kill_and_reap(bus_);
  if (log_fd_ >= 0) close(log_fd_);
  if (!directory_.empty()) {
    // With an error code remove_all() reports failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

bool AudioServer::start_processes() {
  // A restart that succeeds must not keep reporting the reason of an earlier failure.
  error_.clear();
  if (kind_ == ServerKind::PulseAudio) {
    // Run as root (a build machine's tests) it only warns: --system=no keeps it a user's.
    const pid_t server =
        spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
               "--use-pid-file=no", "--system=no", "--log-target=stderr", "-L",
               std::string("module-null-sink sink_name=") + kSink +
                   " format=float32le rate=48000 channels=2",
               "-L", "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"},
              server_environment_, log_fd_);
    // Stored before the wait, so that a server that never answers is still killed and reaped.
    processes_.push_back(server);
    return wait_until_answering(server, "pulseaudio") &&
           run({"pactl", "set-default-sink", kSink}, client_environment_).has_value();
  }
  return start_pipewire();
}

bool AudioServer::start_pipewire() {
  const pid_t graph = spawn({"pipewire"}, server_environment_, log_fd_);
  processes_.push_back(graph);
  // The two daemons below connect to this socket, so it has to exist first.
  if (!wait_for_path(directory_ + "/pipewire-0", graph, "pipewire")) return false;
  processes_.push_back(spawn({"wireplumber"}, server_environment_, log_fd_));
  const pid_t pulse = spawn({"pipewire-pulse"}, server_environment_, log_fd_);
  processes_.push_back(pulse);
  // The file alone proves little after a restart, since a killed server leaves its socket behind;
  // an answer to pactl settles it.
  if (!wait_for_path(socket_, pulse, "pipewire-pulse") ||
      !wait_until_answering(pulse, "pipewire-pulse")) {
    return false;
  }
  // The sink is made as the module loads, but the pulse server knows it by name only a
  // moment later.
  run({"pactl", "load-module", "module-null-sink", std::string("sink_name=") + kSink,
       "format=float32le", "rate=48000", "channels=2"},
      client_environment_);
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  // Naming the sink as default serves as the test of its existence: it fails until the server
  // knows the name.
  while (!run({"pactl", "set-default-sink", kSink}, client_environment_)) {
    if (std::chrono::steady_clock::now() > deadline) {
      error_ = "PipeWire's pulse server made no null sink";
      return false;
    }
    std::this_thread::sleep_for(kLookAgain);
  }
  return true;
}

bool AudioServer::wait_for_path(const std::string& path, pid_t process, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!std::filesystem::exists(path)) {
    // A daemon that has already exited ends the wait at once instead of using up the whole bound.
    if (!still_running(process) || std::chrono::steady_clock::now() > deadline) {
      error_ = what + " did not start; see " + directory_ + "/server.log";
      return false;
    }
    std::this_thread::sleep_for(kLookAgain);
  }
  return true;
}

bool AudioServer::wait_until_answering(pid_t process, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  // Each try has its own 2 s limit, so a server that accepts but never replies cannot block the
  // loop.
  while (!run({"pactl", "info"}, client_environment_, 2s)) {
    if (!still_running(process) || std::chrono::steady_clock::now() > deadline) {
      error_ = what + " does not answer; see " + directory_ + "/server.log";
      return false;
    }
    std::this_thread::sleep_for(kLookAgain);
  }
  return true;
}

std::vector<std::pair<std::string, std::optional<std::string>>> AudioServer::game_environment()
    const {
  // An entry without a value is removed from the game's environment; left in place, these could
  // steer it to another output, sink or server.
  std::vector<std::pair<std::string, std::optional<std::string>>> out = {
      {"SDL_AUDIODRIVER", std::nullopt},
      {"PULSE_LATENCY_MSEC", std::nullopt},
      {"PULSE_SINK", std::nullopt},
      {"PIPEWIRE_REMOTE", std::nullopt},
      {"PIPEWIRE_RUNTIME_DIR", std::nullopt},
      {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
  };
  for (const std::string& entry : client_environment_) {
    // Splits at the first '=', so a value that itself contains one stays whole.
    const std::size_t equals = entry.find('=');
    const std::string name = entry.substr(0, equals);
    if (name == "XDG_RUNTIME_DIR" || name == "PULSE_SERVER" || name == "PULSE_CLIENTCONFIG") {
      out.emplace_back(name, entry.substr(equals + 1));
    }
  }
  return out;
}

void AudioServer::stop_answering() {
  // The bus is not in this list and keeps running. Connections stay open, so clients meet silence
  // rather than an error.
  for (pid_t pid : processes_) kill(pid, SIGSTOP);
}

void AudioServer::answer_again() {
  for (pid_t pid : processes_) kill(pid, SIGCONT);
}

void AudioServer::kill_processes() {
  for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) kill_and_reap(*it);
  // The pids have been reaped and may be given to other processes, so they must not be signalled
  // again.
  processes_.clear();
}

bool AudioServer::restart() {
  kill_processes();
  return start_processes();
}

std::optional<int> AudioServer::playback_streams() const {
  const std::optional<std::string> listing =
      run({"pactl", "list", "short", "sink-inputs"}, client_environment_, 5s);
  if (!listing) return std::nullopt;
  std::istringstream lines(*listing);
  int count = 0;
  // The short listing has one line per stream. No streams gives 0, which differs from the empty
  // result of a server that did not answer.
  for (std::string line; std::getline(lines, line);) count += line.empty() ? 0 : 1;
  return count;
}

std::optional<int> AudioServer::corked_streams() const {
  const std::optional<std::string> listing =
      run({"pactl", "list", "sink-inputs"}, client_environment_, 5s);
  if (!listing) return std::nullopt;
  std::istringstream lines(*listing);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    // Only the long listing shows this state, on a line within each stream's entry.
    count += line.find("Corked: yes") != std::string::npos ? 1 : 0;
  }
  return count;
}

}  // namespace psr::e2e
