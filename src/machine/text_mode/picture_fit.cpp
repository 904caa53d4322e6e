/*
 * Takes a base size from the shape, scales it by the largest whole number both window sides allow,
 * shrinks it when not even one step fits, and centres the result.
 */
#include "machine/text_mode/picture_fit.hpp"

#include <algorithm>

#include "machine/text_mode/pixel_renderer.hpp"

namespace psr {
namespace {

constexpr int kMonitorHeight = PixelFrame::kWidth * 3 / 4;  // 540

}  // namespace

PictureRect fit_picture(int window_width, int window_height, PictureShape shape) {
  const int base_width = PixelFrame::kWidth;
  const int base_height = shape == PictureShape::SquareDots ? PixelFrame::kHeight : kMonitorHeight;
  if (window_width <= 0 || window_height <= 0) return {};
  // Both divisions round down: with square dots, 1500 x 900 gives min(2, 2) = 2, so 1440 x 800 at
  // (30, 50).
  const int scale = std::min(window_width / base_width, window_height / base_height);
  int width = base_width * scale;
  int height = base_height * scale;
  if (scale == 0) {
    // Shrunk: as large as fits, the shape kept to the pixel.
    if (window_width * base_height <= window_height * base_width) {
      width = window_width;
      // A 1 x 100 window would round to height 0 here.
      height = std::max(1, window_width * base_height / base_width);
    } else {
      height = window_height;
      width = std::max(1, window_height * base_width / base_height);
    }
  }
  return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

}  // namespace psr
