/*
 * Builds the header and three bytes a pixel in memory, writes them in one call beside the target
 * and renames the result into place.
 */
#include "machine/window/frame_file.hpp"

#include <cstdio>
#include <string>

namespace psr {

bool write_frame_file(const std::string& path, const PixelFrame& frame) {
  std::string bytes = "P6\n" + std::to_string(PixelFrame::kWidth) + " " +
                      std::to_string(PixelFrame::kHeight) + "\n255\n";
  bytes.reserve(bytes.size() + frame.pixels.size() * 3);
  for (const std::uint32_t pixel : frame.pixels) {
    // 0x00AA5500 becomes the bytes AA 55 00, red first; the top byte is dropped.
    bytes += static_cast<char>(pixel >> 16 & 0xFF);
    bytes += static_cast<char>(pixel >> 8 & 0xFF);
    bytes += static_cast<char>(pixel & 0xFF);
  }
  const std::string aside = path + ".part";
  std::FILE* file = std::fopen(aside.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may fail only at the close, so its result counts too; unless both succeed the
  // old file stays.
  const bool closed = std::fclose(file) == 0;
  return written && closed && std::rename(aside.c_str(), path.c_str()) == 0;
}

}  // namespace psr
