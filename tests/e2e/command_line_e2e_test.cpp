// The built program's command line: --help and --version answer without touching the
// terminal, with or without one; any other argument is refused with status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/pty_session.hpp"
#include "frame/build_facts.hpp"

namespace psr::e2e {
namespace {

const std::string kVersionLine = "psr " + std::string(kProgramVersion) + "\n";
constexpr std::string_view kUsageStart = "Usage: psr ";
const std::string kRefusal = "psr: unknown argument '--bogus'\nTry 'psr --help' for the usage.\n";

// In a terminal: the answer is all the program writes, with no control sequence, and the
// terminal's line discipline is left as it was.
TEST(CommandLine, AnswersInATerminalWithoutTouchingIt) {
  const struct {
    std::string argument;
    std::string status;
    std::string_view output_start;
  } cases[] = {
      {"--version", "exited 0", kVersionLine},
      {"--help", "exited 0", kUsageStart},
      {"--bogus", "exited 2", kRefusal},
  };
  for (const auto& c : cases) {
    SessionOptions options;
    options.arguments = {c.argument};
    PtySession session(options);
    ASSERT_TRUE(session.started()) << c.argument;
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status) << c.argument;
    EXPECT_EQ(describe_status(*status), c.status) << c.argument;
    // The terminal turns each line end into CR LF on the way out.
    std::string output = session.output();
    for (std::size_t at = output.find("\r\n"); at != std::string::npos;
         at = output.find("\r\n", at)) {
      output.erase(at, 1);
    }
    EXPECT_TRUE(output.starts_with(c.output_start)) << c.argument << ": " << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << c.argument << ": " << output;
    EXPECT_TRUE(same_line_discipline(session.terminal_mode(), session.initial_mode()))
        << c.argument;
  }
}

std::string contents(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// Without a terminal (a pipe, a file, a full disk): each answer on its own stream.
TEST(CommandLine, AnswersWithoutATerminalOnTheRightStreams) {
  // Named after this process: other test runs may be here at the same time.
  const std::string base = testing::TempDir() + "psr_command_line_" + std::to_string(getpid());
  const std::string out = base + ".out";
  const std::string err = base + ".err";
  const struct {
    std::string arguments;
    std::string output_to;  // standard output's file, the captured one when empty
    int status;
    std::string_view output_start;
    std::string error;
  } cases[] = {
      {"--version", "", 0, kVersionLine, ""},
      {"--help", "", 0, kUsageStart, ""},
      {"--bogus", "", 2, "", kRefusal},
      {"--bogus --version", "", 2, "", kRefusal},
      // An answer that cannot be written is a failure, not a silent success.
      {"--version", "/dev/full", 1, "",
       "psr: cannot write to standard output: No space left on device\n"},
  };
  for (const auto& c : cases) {
    const std::string output_file = c.output_to.empty() ? out : c.output_to;
    const std::string command = "'" + program_path() + "' " + c.arguments + " < /dev/null > '" +
                                output_file + "' 2> '" + err + "'";
    std::ofstream(out, std::ios::trunc).close();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.arguments;
    const std::string output = contents(out);
    EXPECT_TRUE(output.starts_with(c.output_start)) << c.arguments << ": " << output;
    if (c.output_start.empty()) {
      EXPECT_EQ(output, "") << c.arguments;
    }
    EXPECT_EQ(contents(err), c.error) << c.arguments;
  }
  std::remove(out.c_str());
  std::remove(err.c_str());
}

}  // namespace
}  // namespace psr::e2e
