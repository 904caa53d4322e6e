#pragma once
// The text mode's picture as a canvas takes it: bytes R, G, B, A for every pixel, row
// after row.
//
// Pure; any thread. Sizes and places in the picture's own pixels (720 x 400).
#include <cstdint>
#include <vector>

#include "machine/text_mode/picture_fit.hpp"
#include "machine/text_mode/pixel_renderer.hpp"

namespace psr::web {

struct CanvasPicture {
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(
      static_cast<std::size_t>(PixelFrame::kWidth) * PixelFrame::kHeight * 4);
};

// Copies the pixels of `rect` from `frame` into `picture`, opaque.
void copy_rect(const PixelFrame& frame, const PictureRect& rect, CanvasPicture& picture);

}  // namespace psr::web
