#include "machine/web/canvas_picture.hpp"

#include <gtest/gtest.h>

namespace psr::web {
namespace {

TEST(CanvasPicture, TheChangedRectangleHoldsEveryChangedPixelAndNoMore) {
  PixelFrame before;
  PixelFrame after = before;
  EXPECT_EQ(changed_rect(before, after), std::nullopt);
  // The cursor's two scan lines in the cell of row 5, column 63 (0-based: 4, 62).
  for (int x = 62 * 9; x < 63 * 9; ++x) {
    for (int y = 4 * 16 + 13; y <= 4 * 16 + 14; ++y) {
      after.pixels[static_cast<std::size_t>(y * PixelFrame::kWidth + x)] = 0xFFFFFF;
    }
  }
  EXPECT_EQ(changed_rect(before, after), (PictureRect{558, 77, 9, 2}));
  // The picture's far corners.
  after = before;
  after.pixels.front() = 1;
  after.pixels.back() = 1;
  EXPECT_EQ(changed_rect(before, after), (PictureRect{0, 0, 720, 400}));
}

TEST(CanvasPicture, PixelsGoOpaqueInTheCanvasByteOrder) {
  PixelFrame frame;
  frame.pixels[0] = 0x00AA5500;
  frame.pixels[1] = 0x0055FFFF;
  frame.pixels[PixelFrame::kWidth] = 0x00123456;
  CanvasPicture picture;
  copy_rect(frame, {1, 0, 1, 1}, picture);
  const std::vector<std::uint8_t> first(picture.rgba.begin(), picture.rgba.begin() + 8);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{0, 0, 0, 0, 0x55, 0xFF, 0xFF, 0xFF}))
      << "only the rectangle is copied";
  copy_rect(frame, {0, 0, 720, 400}, picture);
  const std::size_t below = PixelFrame::kWidth * 4;
  EXPECT_EQ(std::vector<std::uint8_t>(picture.rgba.begin(), picture.rgba.begin() + 4),
            (std::vector<std::uint8_t>{0xAA, 0x55, 0x00, 0xFF}));
  EXPECT_EQ(
      std::vector<std::uint8_t>(picture.rgba.begin() + below, picture.rgba.begin() + below + 4),
      (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0xFF}));
}

}  // namespace
}  // namespace psr::web
