// Cost of turning the game's screens into terminal bytes, and how many bytes they are.
//
// The "bytes" counter is the size of one frame's output: a screen drawn from blank (the
// first frame, or after invalidate()) and the menu drawn over the title screen, as the game
// does when the player has pressed a key to play. "Unchanged" is the common case: the
// machine presents at every wait and most waits change nothing.
#include <benchmark/benchmark.h>

#include <span>
#include <string_view>

#include "game/game_texts.hpp"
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

constexpr TerminalSize kStandardSize{80, 25};

void report_bytes(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void from_blank(benchmark::State& state, ColorMode mode, const VideoMemory& frame) {
  Renderer renderer(mode);
  std::size_t bytes = 0;
  for (auto _ : state) {
    renderer.invalidate();
    const std::string out = renderer.render(frame, kStandardSize);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report_bytes(state, bytes);
}

void BM_TitleFromBlank(benchmark::State& state, ColorMode mode) {
  from_blank(state, mode, kTitle);
}
void BM_MenuFromBlank(benchmark::State& state, ColorMode mode) {
  from_blank(state, mode, kMenu);
}

// Each iteration starts from a copy of a renderer that has drawn the title (a few kB of
// copying, small beside the diff itself).
void BM_MenuAfterTitle(benchmark::State& state, ColorMode mode) {
  Renderer after_title(mode);
  after_title.render(kTitle, kStandardSize);
  std::size_t bytes = 0;
  for (auto _ : state) {
    Renderer renderer = after_title;
    const std::string out = renderer.render(kMenu, kStandardSize);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report_bytes(state, bytes);
}

void BM_MenuUnchanged(benchmark::State& state, ColorMode mode) {
  Renderer renderer(mode);
  renderer.render(kMenu, kStandardSize);
  for (auto _ : state) {
    const std::string out = renderer.render(kMenu, kStandardSize);
    benchmark::DoNotOptimize(out.data());
  }
  report_bytes(state, 0);
}

BENCHMARK_CAPTURE(BM_TitleFromBlank, ansi16, ColorMode::Ansi16);
BENCHMARK_CAPTURE(BM_TitleFromBlank, truecolor, ColorMode::TrueColor);
BENCHMARK_CAPTURE(BM_MenuFromBlank, ansi16, ColorMode::Ansi16);
BENCHMARK_CAPTURE(BM_MenuFromBlank, truecolor, ColorMode::TrueColor);
BENCHMARK_CAPTURE(BM_MenuAfterTitle, ansi16, ColorMode::Ansi16);
BENCHMARK_CAPTURE(BM_MenuAfterTitle, truecolor, ColorMode::TrueColor);
BENCHMARK_CAPTURE(BM_MenuUnchanged, ansi16, ColorMode::Ansi16);

}  // namespace
}  // namespace psr
