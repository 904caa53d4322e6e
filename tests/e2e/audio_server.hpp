#pragma once
// AudioServer: a PulseAudio-protocol server of the test's own, with a 48 kHz float32 null
// sink as its default sink, whose monitor gives back what was played. Either PulseAudio
// itself, or PipeWire as Debian's desktops run it (pipewire, the session manager
// WirePlumber and PipeWire's PulseAudio server, on a session bus of its own). Its runtime
// directory, home, configuration and socket are its own; no other server is touched.
//
// The server can be stopped and continued (SIGSTOP, SIGCONT: a server that hangs) and
// killed and started again on the same socket (a server that crashes and comes back).
// Everything it started ends with it, or with the test process. One thread; not copyable.
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/child_process.hpp"

namespace psr::e2e {

enum class ServerKind { PulseAudio, PipeWire };

std::string name_of(ServerKind kind);

class AudioServer {
 public:
  static constexpr const char* kSink = "psr_test_sink";

  // The first program this kind needs that is not installed; nothing when all are.
  static std::optional<std::string> missing_program(ServerKind kind);

  explicit AudioServer(ServerKind kind);
  ~AudioServer();
  AudioServer(const AudioServer&) = delete;
  AudioServer& operator=(const AudioServer&) = delete;

  // Whether it runs and answers; else why not.
  bool started() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The game's environment changes (for SessionOptions): this server and no other, with
  // SDL_AUDIODRIVER unset, so that the game chooses its output as on a desktop.
  std::vector<std::pair<std::string, std::optional<std::string>>> game_environment() const;
  // A command-line client's whole environment (pactl, parecord).
  const Environment& client_environment() const { return client_environment_; }

  void stop_answering();  // SIGSTOP to each of its processes
  void answer_again();    // SIGCONT
  // SIGKILL to each of its processes (the session bus stays, as the desktop's would).
  void kill_processes();
  // Starts it again after kill_processes(); false (and error() says why) when it fails.
  bool restart();

  // The playback streams it has now, or nothing when it does not answer.
  std::optional<int> playback_streams() const;
  // Those of them that are corked.
  std::optional<int> corked_streams() const;

 private:
  bool start_processes();
  bool start_pipewire();
  bool wait_for_path(const std::string& path, pid_t process, const std::string& what);
  bool wait_until_answering(pid_t process, const std::string& what);

  ServerKind kind_;
  std::string directory_;
  std::string socket_;
  int log_fd_ = -1;
  pid_t bus_ = -1;
  std::vector<pid_t> processes_;
  Environment server_environment_;
  Environment client_environment_;
  std::string error_;
};

}  // namespace psr::e2e
