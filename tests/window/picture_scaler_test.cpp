// The picture scaled into the window: the areas of all cells tile the fit exactly, and
// parts scaled over an old picture leave what the whole new picture scaled leaves, for
// whole-number scales, the monitor's shape and a shrunk window.
#include <gtest/gtest.h>

#include <vector>

#include "machine/window/picture_scaler.hpp"

namespace psr {
namespace {

struct Window {
  int width;
  int height;
  PictureShape shape;
};

// Fits at scale 1 and 2, with and without margins, and fits whose scale is not whole. In the 1024
// x 768 window the picture is 540 high instead of 400, so a 16-dot cell is 21.6 window rows high
// and neighbouring cells must round their common edge alike.
constexpr Window kWindows[] = {
    {720, 400, PictureShape::SquareDots},           {800, 600, PictureShape::SquareDots},
    {1440, 800, PictureShape::SquareDots},          {1024, 768, PictureShape::MonitorFourByThree},
    {1920, 1080, PictureShape::MonitorFourByThree}, {360, 400, PictureShape::SquareDots},
    {640, 480, PictureShape::SquareDots},
};

// The multiplier is odd, so dots of one picture differ in their low 24 bits as long as there are
// fewer than 2^24 of them; a dot taken from the wrong place shows. Pictures with seeds 1 and 2
// differ at every dot, since their values there are one apart modulo 2^24.
PixelFrame numbered_picture(std::uint32_t seed) {
  PixelFrame frame;
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    frame.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u + seed) & 0xFFFFFF;
  }
  return frame;
}

// Counts how many cell areas cover each window pixel: one inside the fit, none outside. In the 800
// x 600 window the fit begins at (40, 100), so pixel (39, 100) must stay at 0 and (40, 100) reach
// 1. A gap would be a pixel that no cell's redraw reaches.
TEST(PictureScaler, CellAreasTileTheFitOnce) {
  for (const Window& window : kWindows) {
    const PictureRect fit = fit_picture(window.width, window.height, window.shape);
    std::vector<int> covered(static_cast<std::size_t>(window.width * window.height));
    for (int row = 0; row < VideoMemory::kRows; ++row) {
      for (int column = 0; column < VideoMemory::kColumns; ++column) {
        const PictureRect area =
            window_area({column * PixelFrame::kCellWidth, row * PixelFrame::kCellHeight,
                         PixelFrame::kCellWidth, PixelFrame::kCellHeight},
                        fit);
        for (int y = area.y; y < area.y + area.height; ++y) {
          for (int x = area.x; x < area.x + area.width; ++x) {
            ++covered[static_cast<std::size_t>(y * window.width + x)];
          }
        }
      }
    }
    // Totals keep a failure to three numbers a window instead of a message for each pixel.
    int outside = 0;
    int twice = 0;
    int missed = 0;
    for (int y = 0; y < window.height; ++y) {
      for (int x = 0; x < window.width; ++x) {
        const int count = covered[static_cast<std::size_t>(y * window.width + x)];
        const bool inside =
            x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height;
        if (!inside && count > 0) ++outside;
        if (count > 1) ++twice;
        if (inside && count == 0) ++missed;
      }
    }
    EXPECT_EQ(outside, 0) << window.width << " x " << window.height;
    EXPECT_EQ(twice, 0) << window.width << " x " << window.height;
    EXPECT_EQ(missed, 0) << window.width << " x " << window.height;
  }
}

// One buffer gets the old picture and then only the changed parts; the other gets the new picture
// in one go. They differ if a part leaves an old pixel at its edge, or picks other dots than the
// whole picture does there.
TEST(PictureScaler, PartsScaledOverTheOldPictureLeaveTheWholeNewOne) {
  const PictureRect whole{0, 0, PixelFrame::kWidth, PixelFrame::kHeight};
  const PixelFrame old_picture = numbered_picture(1);
  // All lie on cell boundaries: the cell at column 12, row 10, the first and last cells, and a
  // block of 5 x 3 cells from column 3, row 2.
  const PictureRect parts[] = {
      {108, 160, 9, 16}, {0, 0, 9, 16}, {711, 384, 9, 16}, {27, 32, 45, 48}};
  // Changed only inside the parts, so scaling those parts is enough to bring the old picture up to
  // date.
  PixelFrame new_picture = old_picture;
  const PixelFrame fresh = numbered_picture(2);
  for (const PictureRect& part : parts) {
    for (int y = part.y; y < part.y + part.height; ++y) {
      for (int x = part.x; x < part.x + part.width; ++x) {
        const auto i = static_cast<std::size_t>(y * PixelFrame::kWidth + x);
        new_picture.pixels[i] = fresh.pixels[i];
      }
    }
  }
  for (const Window& window : kWindows) {
    const PictureRect fit = fit_picture(window.width, window.height, window.shape);
    // A pitch wider than the window, as a surface's may be.
    const int pitch = window.width + 3;
    // The same fill in both buffers lets the comparison take in the margins and the three spare
    // pixels ending each row.
    std::vector<std::uint32_t> updated(static_cast<std::size_t>(pitch * window.height), 0x123456);
    std::vector<std::uint32_t> redrawn = updated;
    scale_into_window(old_picture, whole, fit, updated.data(), pitch);
    for (const PictureRect& part : parts) {
      scale_into_window(new_picture, part, fit, updated.data(), pitch);
    }
    scale_into_window(new_picture, whole, fit, redrawn.data(), pitch);
    EXPECT_TRUE(updated == redrawn) << window.width << " x " << window.height;
  }
}

// 1440 x 800 is exactly twice the picture with no margin, so dot (x, y) fills the 2 x 2 block at
// (2x, 2y).
TEST(PictureScaler, WholeNumberScalesMakeEachDotASquareBlock) {
  const PixelFrame picture = numbered_picture(3);
  const PictureRect fit = fit_picture(1440, 800, PictureShape::SquareDots);
  std::vector<std::uint32_t> window(1440 * 800);
  scale_into_window(picture, {0, 0, PixelFrame::kWidth, PixelFrame::kHeight}, fit, window.data(),
                    1440);
  // The first and last dots and one between: (719, 399) must reach the window's last pixel, (1439,
  // 799).
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{719, 399}, std::pair{100, 37}}) {
    for (const auto& [dx, dy] :
         {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
      EXPECT_EQ(window[static_cast<std::size_t>((2 * y + dy) * 1440 + 2 * x + dx)],
                picture.at(x, y))
          << x << "," << y;
    }
  }
  // The cell at column 1, row 1 doubles in position as well as in size.
  EXPECT_EQ(window_area({9, 16, 9, 16}, fit), (PictureRect{18, 32, 18, 32}));
}

}  // namespace
}  // namespace psr
