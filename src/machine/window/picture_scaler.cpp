#include "machine/window/picture_scaler.hpp"

#include <cstddef>

namespace psr {
namespace {

// Each window pixel shows the picture pixel under its centre: offset o of a side of
// `window` pixels showing `whole` picture pixels shows (o + 1/2) * whole / window, rounded
// down, and a centre that falls on the edge between two pixels shows the earlier one, as
// SDL's own scaling has it.
int picture_pixel(int window_offset, int window, int whole) {
  return static_cast<int>(((2 * static_cast<std::int64_t>(window_offset) + 1) * whole - 1) /
                          (2 * static_cast<std::int64_t>(window)));
}

// The first window offset that shows picture pixel `picture` or a later one.
int first_showing(int picture, int window, int whole) {
  const std::int64_t numerator = 2 * static_cast<std::int64_t>(picture) * window + 1 - whole;
  if (numerator <= 0) return 0;
  return static_cast<int>((numerator + 2 * whole - 1) / (2 * static_cast<std::int64_t>(whole)));
}

}  // namespace

PictureRect window_area(PictureRect picture_area, PictureRect fit) {
  if (fit.width <= 0 || fit.height <= 0) return {};
  const int left = first_showing(picture_area.x, fit.width, PixelFrame::kWidth);
  const int right =
      first_showing(picture_area.x + picture_area.width, fit.width, PixelFrame::kWidth);
  const int top = first_showing(picture_area.y, fit.height, PixelFrame::kHeight);
  const int bottom =
      first_showing(picture_area.y + picture_area.height, fit.height, PixelFrame::kHeight);
  if (right <= left || bottom <= top) return {};
  return {fit.x + left, fit.y + top, right - left, bottom - top};
}

void scale_into_window(const PixelFrame& frame, PictureRect picture_area, PictureRect fit,
                       std::uint32_t* window, int pitch_pixels) {
  const PictureRect area = window_area(picture_area, fit);
  if (area.width == 0) return;
  const int first_x = area.x - fit.x;
  // Along a row the picture's column is stepped, its remainder carried, rather than divided
  // out for every pixel: the numerator of picture_pixel() grows by 2 * 720 a pixel.
  const std::int64_t denominator = 2 * static_cast<std::int64_t>(fit.width);
  const std::int64_t first_numerator =
      (2 * static_cast<std::int64_t>(first_x) + 1) * PixelFrame::kWidth - 1;
  for (int y = 0; y < area.height; ++y) {
    const int picture_row = picture_pixel(area.y - fit.y + y, fit.height, PixelFrame::kHeight);
    const std::uint32_t* source =
        frame.pixels.data() + static_cast<std::size_t>(picture_row * PixelFrame::kWidth);
    std::uint32_t* target =
        window + static_cast<std::ptrdiff_t>(area.y + y) * pitch_pixels + area.x;
    std::int64_t column = first_numerator / denominator;
    std::int64_t remainder = first_numerator % denominator;
    for (int x = 0; x < area.width; ++x) {
      target[x] = source[column];
      remainder += 2 * PixelFrame::kWidth;
      while (remainder >= denominator) {
        remainder -= denominator;
        ++column;
      }
    }
  }
}

}  // namespace psr
