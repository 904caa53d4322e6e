// Cost of turning the game's screens into terminal bytes, and how many bytes they are.
//
// The "bytes" counter is the size of one frame's output: the title drawn from blank (the
// first frame, or after invalidate()), and each screen drawn over the one before it as the
// game goes on: the menu over the title, a result over the menu, the menu again over the
// result. Each comes on a terminal that erases with the background ("erasing": xterm, libvte,
// tmux and the like) and on one where every cell is written ("writing": GNU screen, terminals
// not known). "Unchanged" is the common case: the machine presents at every wait and most
// waits change nothing.
#include <benchmark/benchmark.h>

#include <span>
#include <string_view>

#include "game/game_texts.hpp"
#include "game/result_table.hpp"
#include "machine/terminal/renderer.hpp"

namespace psr {
namespace {

constexpr std::uint8_t kGameAttribute = 0x3F;  // bright white on cyan

VideoMemory screen(std::span<const PlacedText> lines, int cursor_row) {
  VideoMemory frame;
  frame.cells.fill({' ', kGameAttribute});
  for (const PlacedText& line : lines) {
    int column = line.column - 1;
    for (char byte : line.text) {
      frame.at(line.row - 1, column++) = {static_cast<std::uint8_t>(byte), kGameAttribute};
    }
  }
  frame.cursor_row = cursor_row - 1;
  frame.cursor_visible = false;
  return frame;
}

// The title screen once the player has answered Y and the opening tune has played.
constexpr PlacedText kTitleLines[] = {
    {kTitleQuestion.row, kTitleQuestion.column,
     "Would You Like To Play The Paper-Scissors-Rock Game...?Y"},
    kPressAKey,
};
const VideoMemory kTitle = screen(kTitleLines, 12);

const VideoMemory kMenu = screen(kMenuLines, 14);

// Rock against Scissors, won: the verdict ends with the smiling face.
constexpr PlacedText kResultLines[] = {
    {kPlayerPickAt.row, kPlayerPickAt.column, kPlayerPickLines[2]},
    {kComputerPickAt.row, kComputerPickAt.column, kComputerPickLines[1]},
    {kVerdictAt.row, kVerdictAt.column, "Rock breaks Scissors... You WON!!! \x01"},
};
const VideoMemory kResult = screen(kResultLines, 13);

constexpr TerminalSize kStandardSize{80, 25};

constexpr TerminalCapabilities terminal(ColorMode mode, bool erasing) {
  return {mode, erasing};
}

void report_bytes(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_TitleFromBlank(benchmark::State& state, TerminalCapabilities capabilities) {
  Renderer renderer(capabilities);
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.invalidate();
    const std::string out = renderer.render(kTitle, kStandardSize);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report_bytes(state, bytes);
}

// Each iteration starts from a copy of a renderer that has drawn the screen before (a few kB
// of copying, small beside the diff itself).
void over(benchmark::State& state, TerminalCapabilities capabilities, const VideoMemory& before,
          const VideoMemory& after) {
  Renderer drawn(capabilities);
  drawn.render(before, kStandardSize);
  std::size_t bytes = 0;
  for (auto _ : state) {
    Renderer renderer = drawn;
    const std::string out = renderer.render(after, kStandardSize);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report_bytes(state, bytes);
}

void BM_MenuAfterTitle(benchmark::State& state, TerminalCapabilities capabilities) {
  over(state, capabilities, kTitle, kMenu);
}
void BM_ResultAfterMenu(benchmark::State& state, TerminalCapabilities capabilities) {
  over(state, capabilities, kMenu, kResult);
}
void BM_MenuAfterResult(benchmark::State& state, TerminalCapabilities capabilities) {
  over(state, capabilities, kResult, kMenu);
}

void BM_MenuUnchanged(benchmark::State& state, TerminalCapabilities capabilities) {
  Renderer renderer(capabilities);
  renderer.render(kMenu, kStandardSize);
  for (auto _ : state) {
    const std::string out = renderer.render(kMenu, kStandardSize);
    benchmark::DoNotOptimize(out.data());
  }
  report_bytes(state, 0);
}

#define PSR_EVERY_TERMINAL(benchmark_function)                                                    \
  BENCHMARK_CAPTURE(benchmark_function, ansi16_erasing, terminal(ColorMode::Ansi16, true));       \
  BENCHMARK_CAPTURE(benchmark_function, ansi16_writing, terminal(ColorMode::Ansi16, false));      \
  BENCHMARK_CAPTURE(benchmark_function, truecolor_erasing, terminal(ColorMode::TrueColor, true)); \
  BENCHMARK_CAPTURE(benchmark_function, truecolor_writing, terminal(ColorMode::TrueColor, false))

PSR_EVERY_TERMINAL(BM_TitleFromBlank);
PSR_EVERY_TERMINAL(BM_MenuAfterTitle);
PSR_EVERY_TERMINAL(BM_ResultAfterMenu);
PSR_EVERY_TERMINAL(BM_MenuAfterResult);
BENCHMARK_CAPTURE(BM_MenuUnchanged, ansi16_erasing, terminal(ColorMode::Ansi16, true));

}  // namespace
}  // namespace psr
