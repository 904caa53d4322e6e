#pragma once
// Helper programs that end-to-end tests start beside the game (audio servers, their
// command-line clients): started with an environment made beforehand, so that nothing
// between fork and exec allocates (the test may have threads by then), and killed when the
// test process ends, however it ends, so that none outlives a crashed test.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace psr::e2e {

// "NAME=value" entries.
using Environment = std::vector<std::string>;

// The test's own environment without anything that leads to a desktop's audio server,
// session bus or display, with `extra` added.
Environment isolated_environment(const Environment& extra);

// Whether `program` is found on PATH.
bool on_path(const std::string& program);

// Starts `argv` (found on PATH) with standard input from /dev/null and standard output and
// error to `output_fd` (/dev/null when it is -1); its pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const Environment& environment,
            int output_fd = -1);

// Runs `argv` to its end, within `timeout` (killed past it); its standard output when it
// exited with status 0.
std::optional<std::string> run(const std::vector<std::string>& argv, const Environment& environment,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Kills and reaps the child, if it still runs.
void kill_and_reap(pid_t pid);

}  // namespace psr::e2e
