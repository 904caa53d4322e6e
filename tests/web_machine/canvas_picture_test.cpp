/*
 * Checks how a rectangle of 32-bit frame pixels is copied into the canvas's bytes: red, green,
 * blue, then an alpha of 255, with everything outside the rectangle left alone.
 */
#include "machine/web/canvas_picture.hpp"

#include <gtest/gtest.h>

namespace psr::web {
namespace {

TEST(CanvasPicture, PixelsGoOpaqueInTheCanvasByteOrder) {
  PixelFrame frame;
  frame.pixels[0] = 0x00AA5500;
  frame.pixels[1] = 0x0055FFFF;
  // The first pixel of the second row, which shows that rows land at the right offset.
  frame.pixels[PixelFrame::kWidth] = 0x00123456;
  CanvasPicture picture;
  copy_rect(frame, {1, 0, 1, 1}, picture);
  const std::vector<std::uint8_t> first(picture.rgba.begin(), picture.rgba.begin() + 8);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{0, 0, 0, 0, 0x55, 0xFF, 0xFF, 0xFF}))
      << "only the rectangle is copied";
  copy_rect(frame, {0, 0, 720, 400}, picture);
  // Four bytes to a pixel.
  const std::size_t below = PixelFrame::kWidth * 4;
  EXPECT_EQ(std::vector<std::uint8_t>(picture.rgba.begin(), picture.rgba.begin() + 4),
            (std::vector<std::uint8_t>{0xAA, 0x55, 0x00, 0xFF}));
  EXPECT_EQ(
      std::vector<std::uint8_t>(picture.rgba.begin() + below, picture.rgba.begin() + below + 4),
      (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0xFF}));
}

}  // namespace
}  // namespace psr::web
