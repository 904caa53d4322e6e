// Runs of blanks erased instead of written, on terminals that erase with the background:
// the exact bytes of the common cases, and whole stories of game-like frames that must leave
// the terminal showing exactly the video memory on every kind of terminal.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "machine/terminal/renderer.hpp"
#include "terminal/vterm_emulator.hpp"

namespace psr {
namespace {

using namespace test;

constexpr TerminalCapabilities kErasing{ColorMode::Ansi16, true};
constexpr TerminalCapabilities kWriting{ColorMode::Ansi16, false};

std::string framed(const std::string& body) {
  return "\x1b[?2026h" + body + "\x1b[m\x1b[?2026l";
}

// From a frame already shown, one edit; each case names it and the whole output.
TEST(RendererErase, BlanksAreErasedWhereThatCostsLess) {
  struct Case {
    const char* change;
    TerminalCapabilities terminal;
    void (*before)(VideoMemory&);
    void (*edit)(VideoMemory&);
    std::string bytes;
  };
  const Case cases[] = {
      {"a row's end blanked: EL", kErasing,
       [](VideoMemory& f) { print_at(f, 2, 0, "Hello world"); },
       [](VideoMemory& f) { print_at(f, 2, 5, "      "); }, framed("\x1b[3;7H\x1b[97;46m\x1b[K")},
      {"the same where erasing loses the colour: written", kWriting,
       [](VideoMemory& f) { print_at(f, 2, 0, "Hello world"); },
       [](VideoMemory& f) { print_at(f, 2, 5, "      "); }, framed("\x1b[3;7H\x1b[97;46m     ")},
      {"blanks before kept text: ECH", kErasing,
       [](VideoMemory& f) {
         print_at(f, 2, 0, "aaaaaaaaaaaaaaaaaaaa");
         print_at(f, 2, 30, "z");
       },
       [](VideoMemory& f) { print_at(f, 2, 0, "                    "); },
       framed("\x1b[3H\x1b[97;46m\x1b[20X")},
      {"a short gap between words is written", kErasing,
       [](VideoMemory& f) { print_at(f, 2, 0, "ab-cd"); },
       [](VideoMemory& f) { print_at(f, 2, 0, "xy zw"); }, framed("\x1b[3H\x1b[97;46mxy zw")},
      {"rows near the bottom blanked: one ED", kErasing,
       [](VideoMemory& f) {
         print_at(f, 20, 4, "first");
         print_at(f, 22, 4, "second");
       },
       [](VideoMemory& f) {
         print_at(f, 20, 4, "     ");
         print_at(f, 22, 4, "      ");
       },
       framed("\x1b[21;5H\x1b[97;46m\x1b[J")},
      {"blinking blanks are written, never erased", kErasing,
       [](VideoMemory& f) { print_at(f, 2, 0, "Hello world"); },
       [](VideoMemory& f) { print_at(f, 2, 0, "           ", 0xBF); },
       framed("\x1b[3H\x1b[97;46;5m           ")},
      {"erased in the blank's own colours", kErasing,
       [](VideoMemory& f) { print_at(f, 2, 0, "Hello world"); },
       [](VideoMemory& f) {
         for (int column = 0; column < 80; ++column) f.at(2, column) = {' ', 0x1E};
       },
       framed("\x1b[3H\x1b[93;44m\x1b[K")},
  };
  for (const Case& c : cases) {
    VideoMemory frame = filled(0x3F);
    c.before(frame);
    Renderer renderer(c.terminal);
    Emulator terminal(kRows, kColumns);
    terminal.feed(renderer.render(frame, {}));
    c.edit(frame);
    const std::string bytes = renderer.render(frame, {});
    EXPECT_EQ(bytes, c.bytes) << c.change;
    terminal.feed(bytes);
    EXPECT_EQ(terminal.mismatches(frame, ColorMode::Ansi16), "") << c.change;
  }
}

TEST(RendererErase, FullFrameStartsErasingEachRowInTheCommonestBlank) {
  VideoMemory frame = filled(0x3F);
  print_at(frame, 4, 7, "Hi");
  frame.at(0, 0) = {' ', 0x07};
  Renderer renderer(kErasing);
  // Row by row, never the display from its first cell: tmux and GNU screen would copy
  // that into their scrollback.
  std::string rows = "\x1b[H\x1b[0;97;46m\x1b[K";
  for (int row = 2; row <= 25; ++row) rows += "\x1b[" + std::to_string(row) + "H\x1b[K";
  EXPECT_EQ(renderer.render(frame, {}), "\x1b[?2026h\x1b[?25l" + rows +
                                            "\x1b[H\x1b[37;40m \x1b[5;8H\x1b[97;46mHi\x1b[m"
                                            "\x1b[?2026l");
  // Where erasing would lose the colour, a full frame writes every cell and erases nothing.
  Renderer writing(kWriting);
  const std::string written = writing.render(frame, {});
  EXPECT_EQ(written.find_first_of("JKX"), std::string::npos) << written;
}

// Frames as the game draws them (texts on a cleared screen, now and then in other colours,
// blinking or not, on rows of blanks of a few attributes), changed a little or a lot between
// frames: after each one the terminal shows exactly the video memory.
TEST(RendererErase, GameLikeFramesKeepTheTerminalEqualToVideoMemory) {
  constexpr std::uint8_t kAttributes[] = {0x3F, 0x07, 0x1E, 0xBF, 0x4F};
  for (const TerminalCapabilities terminal_kind :
       {kErasing, kWriting, TerminalCapabilities{ColorMode::TrueColor, true}}) {
    std::mt19937 random(7);
    Renderer renderer(terminal_kind);
    for (const TerminalSize size :
         {TerminalSize{80, 25}, TerminalSize{100, 30}, TerminalSize{60, 20}}) {
      Emulator terminal(size.rows, size.columns);
      terminal.fill_with_sentinel();
      VideoMemory frame = filled(0x3F);
      for (int step = 0; step < 60; ++step) {
        const auto attribute = [&] { return kAttributes[random() % std::size(kAttributes)]; };
        if (step % 10 == 0) frame.cells.fill({' ', attribute()});
        const int texts = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < texts; ++k) {
          const int row = static_cast<int>(random() % kRows);
          const int column = static_cast<int>(random() % kColumns);
          const int length = std::min(static_cast<int>(random() % 50), kColumns - column);
          const std::uint8_t text_attribute = attribute();
          const bool blanks = random() % 3 == 0;
          for (int i = 0; i < length; ++i) {
            frame.at(row, column + i) = {
                static_cast<std::uint8_t>(blanks ? ' ' : 'a' + static_cast<int>(random() % 26)),
                text_attribute};
          }
        }
        terminal.feed(renderer.render(frame, size));
        const int width = std::min(size.columns, kColumns);
        // The last row of a smaller terminal may hold the notice.
        const int height = size.rows < kRows ? size.rows - 1 : kRows;
        ASSERT_EQ(terminal.mismatches(frame, terminal_kind.color_mode, height, width), "")
            << "step " << step << " at " << size.columns << "x" << size.rows;
      }
      EXPECT_EQ(terminal.scrolls(), 0);
    }
  }
}

}  // namespace
}  // namespace psr
