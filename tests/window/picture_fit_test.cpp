// Where the picture goes in the window: whole-number scales, centred, the monitor's 4:3
// shape when asked, and a window too small for one step.
#include <gtest/gtest.h>

#include "machine/text_mode/picture_fit.hpp"

namespace psr {
namespace {

TEST(PictureFit, ScalesByWholeNumbersAndCentres) {
  const struct {
    int width, height;
    PictureShape shape;
    PictureRect want;
  } cases[] = {
      {720, 400, PictureShape::SquareDots, {0, 0, 720, 400}},
      {800, 600, PictureShape::SquareDots, {40, 100, 720, 400}},
      {1440, 800, PictureShape::SquareDots, {0, 0, 1440, 800}},
      {1920, 1080, PictureShape::SquareDots, {240, 140, 1440, 800}},
      {3840, 2160, PictureShape::SquareDots, {120, 80, 3600, 2000}},
      {1439, 1000, PictureShape::SquareDots, {359, 300, 720, 400}},
      {720, 540, PictureShape::MonitorFourByThree, {0, 0, 720, 540}},
      {1920, 1080, PictureShape::MonitorFourByThree, {240, 0, 1440, 1080}},
      {1024, 768, PictureShape::MonitorFourByThree, {152, 114, 720, 540}},
      {720, 400, PictureShape::MonitorFourByThree, {93, 0, 533, 400}},
      {360, 400, PictureShape::SquareDots, {0, 100, 360, 200}},
      {640, 480, PictureShape::SquareDots, {0, 62, 640, 355}},
      {0, 400, PictureShape::SquareDots, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_picture(c.width, c.height, c.shape), c.want) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace psr
