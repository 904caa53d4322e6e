#include "machine/web/canvas_picture.hpp"

#include <algorithm>

namespace psr::web {

std::optional<PictureRect> changed_rect(const PixelFrame& before, const PixelFrame& after) {
  int left = PixelFrame::kWidth;
  int right = -1;
  int top = PixelFrame::kHeight;
  int bottom = -1;
  for (int y = 0; y < PixelFrame::kHeight; ++y) {
    for (int x = 0; x < PixelFrame::kWidth; ++x) {
      if (before.at(x, y) == after.at(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return PictureRect{left, top, right - left + 1, bottom - top + 1};
}

void copy_rect(const PixelFrame& frame, const PictureRect& rect, CanvasPicture& picture) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const std::uint32_t pixel = frame.at(x, y);
      const auto at = static_cast<std::size_t>(y * PixelFrame::kWidth + x) * 4;
      picture.rgba[at] = static_cast<std::uint8_t>(pixel >> 16 & 0xFF);
      picture.rgba[at + 1] = static_cast<std::uint8_t>(pixel >> 8 & 0xFF);
      picture.rgba[at + 2] = static_cast<std::uint8_t>(pixel & 0xFF);
      picture.rgba[at + 3] = 0xFF;
    }
  }
}

}  // namespace psr::web
