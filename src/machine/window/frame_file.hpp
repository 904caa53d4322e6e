#pragma once
// The picture as a file, for tests that look at what the window shows: a binary PPM
// (P6, 720 x 400, 8 bits a colour), replaced whole (written aside, then renamed) so that a
// reader never sees half a frame.
#include <string>

#include "machine/text_mode/pixel_renderer.hpp"

namespace psr {

// False when the file cannot be written.
bool write_frame_file(const std::string& path, const PixelFrame& frame);

}  // namespace psr
