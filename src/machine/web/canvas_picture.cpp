/*
 * Unpacks a rectangle of 0x00RRGGBB pixels into canvas bytes at the same place, leaving the rest
 * of the picture untouched.
 */
#include "machine/web/canvas_picture.hpp"

namespace psr::web {

void copy_rect(const PixelFrame& frame, const PictureRect& rect, CanvasPicture& picture) {
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const std::uint32_t pixel = frame.at(x, y);
      // Four bytes a pixel: x 2, y 1 begins at (720 + 2) * 4 = 2888.
      const auto at = static_cast<std::size_t>(y * PixelFrame::kWidth + x) * 4;
      picture.rgba[at] = static_cast<std::uint8_t>(pixel >> 16 & 0xFF);
      picture.rgba[at + 1] = static_cast<std::uint8_t>(pixel >> 8 & 0xFF);
      picture.rgba[at + 2] = static_cast<std::uint8_t>(pixel & 0xFF);
      picture.rgba[at + 3] = 0xFF;
    }
  }
}

}  // namespace psr::web
