// Cost of drawing the window's picture: the whole 720 x 400 text mode picture of the menu
// screen, as the window draws it when it is new; the cursor's blink, as it draws it then
// (the cells that changed found, and drawn); and the console font read and mapped at start.
#include <benchmark/benchmark.h>

#include "game/game_texts.hpp"
#include "machine/text_mode/pixel_renderer.hpp"
#include "machine/window/font_loading.hpp"

namespace psr {
namespace {

constexpr std::uint8_t kGameAttribute = 0x3F;  // bright white on cyan

VideoMemory menu_screen() {
  VideoMemory video;
  video.cells.fill({' ', kGameAttribute});
  for (const PlacedText& line : kMenuLines) {
    int column = line.column - 1;
    for (char byte : line.text) {
      video.at(line.row - 1, column++) = {static_cast<std::uint8_t>(byte), kGameAttribute};
    }
  }
  return video;
}

void BM_RenderMenuPicture(benchmark::State& state) {
  const TextModeFontLoad load = load_text_mode_font(std::nullopt);
  if (!load.font) {
    state.SkipWithError("no console font installed");
    return;
  }
  const VideoMemory video = menu_screen();
  PixelFrame frame;
  for (auto _ : state) {
    render_pixels(video, *load.font, {true, true}, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["pixels"] = static_cast<double>(frame.pixels.size());
}
BENCHMARK(BM_RenderMenuPicture);

void BM_RedrawCursorBlink(benchmark::State& state) {
  const TextModeFontLoad load = load_text_mode_font(std::nullopt);
  if (!load.font) {
    state.SkipWithError("no console font installed");
    return;
  }
  VideoMemory video = menu_screen();
  video.cursor_visible = true;
  PixelFrame frame;
  render_pixels(video, *load.font, {true, true}, frame);
  bool shown = true;
  for (auto _ : state) {
    const CellSet changed = changed_cells(video, {shown, true}, video, {!shown, true});
    shown = !shown;
    render_cells(video, *load.font, {shown, true}, changed, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_RedrawCursorBlink);

void BM_LoadInstalledFont(benchmark::State& state) {
  for (auto _ : state) {
    TextModeFontLoad load = load_text_mode_font(std::nullopt);
    if (!load.font) {
      state.SkipWithError("no console font installed");
      return;
    }
    benchmark::DoNotOptimize(load.font->glyphs.data());
  }
}
BENCHMARK(BM_LoadInstalledFont);

}  // namespace
}  // namespace psr
