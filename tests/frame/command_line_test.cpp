/*
 * Checks what read_command_line makes of an argument list. The result either holds an answer, with
 * an exit status and the text for both output streams, or no answer and the window options that
 * were read. Rows of arguments go through read(), which supplies the program name, and the result
 * is compared field by field. The texts are compared as strings, so these tests neither start the
 * game nor print its messages.
 */
#include "frame/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "frame/build_facts.hpp"

namespace psr {
namespace {

// Takes the list by value because it puts "psr" in front as argv[0]; the tests then name only the
// real arguments. An empty list still gives a count of 1.
CommandLine read(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "psr");
  return read_command_line(static_cast<int>(arguments.size()), arguments.data());
}

std::optional<CommandLineAnswer> answer(const std::vector<const char*>& arguments) {
  return read(arguments).answer;
}

TEST(CommandLine, WithoutArgumentsTheGameRunsInTheTerminal) {
  const CommandLine line = read({});
  EXPECT_FALSE(line.answer);
  EXPECT_FALSE(line.window);
  // A program started with no argv[0] at all is no different.
  EXPECT_FALSE(read_command_line(0, nullptr).answer);
}

// An empty answer means the options were accepted. The third row shows that --font takes the next
// argument whatever it looks like: "--help" becomes the font path there and prints no usage.
TEST(CommandLine, WindowOptionsInAnyOrder) {
  const struct {
    std::vector<const char*> arguments;
    bool window;
    std::optional<std::string> font_path;
    PictureShape shape;
  } cases[] = {
      {{"--window"}, true, std::nullopt, PictureShape::SquareDots},
      {{"--window", "--font", "f.psf", "--aspect=4:3"},
       true,
       "f.psf",
       PictureShape::MonitorFourByThree},
      {{"--aspect=4:3", "--font", "--help", "--window"},
       true,
       "--help",
       PictureShape::MonitorFourByThree},
      // Without --window they wait for the window the program opens by itself.
      {{"--font", "f.psf"}, false, "f.psf", PictureShape::SquareDots},
  };
  for (const auto& c : cases) {
    const CommandLine line = read(c.arguments);
    // Labels failures by the first argument, so a row needs at least one; front() on an empty
    // vector is undefined.
    const std::string name = c.arguments.front();
    EXPECT_FALSE(line.answer) << name;
    EXPECT_EQ(line.window, c.window) << name;
    EXPECT_EQ(line.window_request.font_path, c.font_path) << name;
    EXPECT_EQ(line.window_request.shape, c.shape) << name;
  }
}

// Window options are passed over until some other argument settles the outcome: "--window
// --version" prints the version, and "--version --bogus" does too, without a complaint about the
// second. A refusal has status 2 and writes to standard error alone.
TEST(CommandLine, TheFirstArgumentDecides) {
  const std::string version_line = "psr " + std::string(kProgramVersion) + "\n";
  const std::string refused_help = "psr: unknown argument '-h'\nTry 'psr --help' for the usage.\n";
  const struct {
    std::vector<const char*> arguments;
    int status;
    // Where this is true only the opening words are compared, and the empty output column of that
    // row is not used.
    bool usage;          // the usage on standard output
    std::string output;  // else exactly this on standard output
    // In the last row the bytes 0x1b, \a and 0x7f each come back as "?", while "[2J" and the
    // two-byte "é" are kept.
    std::string error;
  } cases[] = {
      {{"--version"}, 0, false, version_line, ""},
      {{"--version", "--bogus"}, 0, false, version_line, ""},
      {{"--window", "--version"}, 0, false, version_line, ""},
      {{"--help"}, 0, true, "", ""},
      {{"--help", "--version"}, 0, true, "", ""},
      {{"-h"}, 2, false, "", refused_help},
      {{"--bogus", "--help"},
       2,
       false,
       "",
       "psr: unknown argument '--bogus'\nTry 'psr --help' for the usage.\n"},
      {{"--window", "--bogus"},
       2,
       false,
       "",
       "psr: unknown argument '--bogus'\nTry 'psr --help' for the usage.\n"},
      {{"--window", "--font"},
       2,
       false,
       "",
       "psr: '--font' needs the name of a font file\nTry 'psr --help' for the usage.\n"},
      {{"--aspect=16:9"},
       2,
       false,
       "",
       "psr: unknown argument '--aspect=16:9'\nTry 'psr --help' for the usage.\n"},
      {{"--HELP"},
       2,
       false,
       "",
       "psr: unknown argument '--HELP'\nTry 'psr --help' for the usage.\n"},
      {{"--version=1"},
       2,
       false,
       "",
       "psr: unknown argument '--version=1'\nTry 'psr --help' for the usage.\n"},
      {{""}, 2, false, "", "psr: unknown argument ''\nTry 'psr --help' for the usage.\n"},
      // A control byte in the argument would act on the terminal the message goes to.
      {{"\x1b[2J\a\x7f"
        "é"},
       2,
       false,
       "",
       "psr: unknown argument '?[2J??é'\nTry 'psr --help' for the usage.\n"},
  };
  for (const auto& c : cases) {
    const std::string name = c.arguments.front();
    const std::optional<CommandLineAnswer> got = answer(c.arguments);
    // Stops the test here when there is no answer, since the lines below dereference it.
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(got->exit_status, c.status) << name;
    EXPECT_EQ(got->standard_error, c.error) << name;
    if (c.usage) {
      EXPECT_TRUE(got->standard_output.starts_with("Usage: psr ")) << name;
    } else {
      EXPECT_EQ(got->standard_output, c.output) << name;
    }
  }
}

TEST(CommandLine, UsageNamesTheKeysTheSettingsAndWhereToReadMore) {
  const std::string usage = answer({"--help"})->standard_output;
  for (const char* part :
       {"P, S, R, Q", "Ctrl+\\", "101KEY", "CGASNOWCHK", "COLORTERM", "SDL_AUDIODRIVER", "--window",
        "--font FILE", "--aspect=4:3", "psr(6)", "/share/doc/psr/README.md"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  // Fits a terminal of the game's own width, without touching its last column.
  std::size_t line_start = 0;
  // Walks the usage line by line. The length leaves out the line end, so at most 79 bytes pass.
  while (line_start < usage.size()) {
    const std::size_t line_end = usage.find('\n', line_start);
    // Has to stop the test: with npos, line_end + 1 would wrap to 0 and the loop would start over
    // without end.
    ASSERT_NE(line_end, std::string::npos) << "the usage ends with a line end";
    EXPECT_LT(line_end - line_start, 80U) << usage.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
  }
}

}  // namespace
}  // namespace psr
