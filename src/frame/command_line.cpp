/*
 * Turns the arguments into either a ready answer or the choices for playing, and writes such an
 * answer out. read_command_line prints nothing itself: it fills in texts and a status, and deliver
 * later sends them to the two standard streams. Usage and version go to standard output with
 * status 0, refusals to standard error with status 2.
 */
#include "frame/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "frame/build_facts.hpp"

namespace psr {
namespace {

std::string usage_text() {
  std::string text =
      "Usage: psr [--window [--font FILE] [--aspect=4:3]] | --help | --version\n"
      "Paper-Scissors-Rock on the 80 x 25 colour text screen, with the PC speaker's\n"
      "tunes played through the audio server (PulseAudio or PipeWire) or, without\n"
      "one, SDL2's audio output, in a terminal of 80 x 25 or more or in a window of\n"
      "its own.\n"
      "\n"
      "Keys (letters in either case):\n"
      "  Y, N or Esc   at the title question: play, or leave\n"
      "  any key       ends \"Press a Key to Play\" and cuts a result screen short\n"
      "  P, S, R, Q    at the menu: Paper, Scissors, Rock, quit\n"
      "  Ctrl+\\        stands for Ctrl+Break: ends the game at its next key or text\n"
      "                (so does Ctrl+4 where the terminal sends it as Ctrl+\\)\n"
      "  Alt+Enter     in the window: full screen, or back\n"
      "\n"
      "Settings in the environment (a value starting with T or Y is yes, F or N no):\n"
      "  101KEY        no: only the keys a standard (not enhanced) keyboard has\n"
      "  87, CGASNOWCHK, VGA\n"
      "                no effect: they chose PC hardware a terminal does not have\n"
      "  COLORTERM     truecolor or 24bit: the exact PC colours in a terminal\n"
      "  SDL_AUDIODRIVER\n"
      "                plays through SDL2's audio driver of that name (pulseaudio,\n"
      "                pipewire, alsa); without a sound device the game plays\n"
      "                silently with the same timing\n"
      "  PSR_TRACE     a file to append the failures met (terminal, window, sound) to\n"
      "\n"
      "Options:\n"
      "  --window      play in a window of its own (the default with a display but no\n"
      "                terminal)\n"
      "  --font FILE   the window's console font (PSF, 8 x 16, with a Unicode table)\n"
      "  --aspect=4:3  the window's picture in the 4:3 shape of the PC's monitor\n"
      "  --help        print this text and exit\n"
      "  --version     print the version and exit\n"
      "\n"
      "More in the manual page, psr(6) (man 6 psr), and in the README, installed as\n  ";
  // The literal above ends with a line break and two spaces, so the path stands indented on a line
  // of its own.
  text += kInstalledReadme;
  text += ".\n";
  return text;
}

// The argument as the message shows it: a control byte would act on the terminal, so each
// one is shown as '?'.
std::string printable(std::string_view argument) {
  std::string shown(argument);
  for (char& byte : shown) {
    // Must be unsigned: where char is signed, bytes from 0x80 up would be negative and count as
    // below 0x20. This way a tab (9) becomes '?', while 0xC3, part of a UTF-8 letter, stays.
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7f) byte = '?';
  }
  return shown;
}

CommandLineAnswer refusal(const std::string& reason) {
  return {"", "psr: " + reason + "\nTry 'psr --help' for the usage.\n", kExitUsageError};
}

bool write_all(std::FILE* stream, const std::string& text) {
  // Nothing to write counts as success without touching the stream, so a refusal does not depend
  // on standard output being usable.
  if (text.empty()) return true;
  // fwrite may only fill the stream's buffer; the flush makes a full disk or a closed pipe show
  // while it can still be reported.
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

// Starts at 1 because argv[0] is the program's own name. Options gather in `line`, and a repeated
// --font keeps the last file named.
CommandLine read_command_line(int argc, const char* const argv[]) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      line.answer = {usage_text(), "", 0};
    } else if (argument == "--version") {
      line.answer = {"psr " + std::string(kProgramVersion) + "\n", "", 0};
    } else if (argument == "--window") {
      line.window = true;
    } else if (argument == "--font" && i + 1 < argc) {
      // Stepping i past the file name keeps the loop from reading it as an option. Whatever
      // follows is taken as the name, even "--help". A --font in last place fails the test above
      // and falls to the next branch.
      line.window_request.font_path = argv[++i];
    } else if (argument == "--font") {
      line.answer = refusal("'--font' needs the name of a font file");
    } else if (argument == "--aspect=4:3") {
      line.window_request.shape = PictureShape::MonitorFourByThree;
    } else {
      line.answer = refusal("unknown argument '" + printable(argument) + "'");
    }
    // The first answer wins: "--help --bogus" shows the usage with status 0, "--bogus --help" is
    // refused with status 2.
    if (line.answer) break;
  }
  return line;
}

int deliver(const CommandLineAnswer& answer) {
  // The reason is taken from errno straight after the failed write, before another call can change
  // it.
  if (!write_all(stdout, answer.standard_output)) {
    std::fprintf(stderr, "psr: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
  }
  write_all(stderr, answer.standard_error);
  return answer.exit_status;
}

}  // namespace psr
