#pragma once
// The 720 x 400 picture scaled into the window where fit_picture() places it, nearest
// neighbour: each window pixel inside the fit shows the picture pixel under its centre,
// ((x + 1/2) * 720 / width, (y + 1/2) * 400 / height) counted from the fit's corner (the
// earlier one where a centre falls on an edge), as SDL's own scaling picks them. One mapping for
// the whole picture and for any part of it, so that the parts that changed, scaled again over what
// the window holds, leave the same pixels as the whole scaled again.
//
// Pure; any thread. Window pixels as 0x00RRGGBB, rows `pitch_pixels` apart.
#include <cstdint>

#include "machine/text_mode/picture_fit.hpp"
#include "machine/text_mode/pixel_renderer.hpp"

namespace psr {

// The window pixels that show `picture_area` (picture pixels) once scaled into `fit`;
// empty where the picture is shrunk so far that none of them shows.
PictureRect window_area(PictureRect picture_area, PictureRect fit);

// Scales `picture_area` of `frame` into `window`, whose pixels the fit lies within.
void scale_into_window(const PixelFrame& frame, PictureRect picture_area, PictureRect fit,
                       std::uint32_t* window, int pitch_pixels);

}  // namespace psr
