#pragma once
// Where the 720 x 400 picture goes in a window of a given size: scaled by the largest whole
// number that fits, so that every dot becomes the same block of pixels, and centred; the
// rest of the window is black.
//
// With the monitor's shape the picture is stretched to 4:3, as the PC's monitor showed the
// 400 lines: 720 x 540 for each whole step of scale (rows repeated unevenly, nearest
// neighbour). A window smaller than one step shows the whole picture shrunk to fit, with
// its shape kept.
//
// Pure; any thread. Sizes in window pixels.
namespace psr {

enum class PictureShape { SquareDots, MonitorFourByThree };

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

PictureRect fit_picture(int window_width, int window_height, PictureShape shape);

}  // namespace psr
