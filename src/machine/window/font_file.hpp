#pragma once
// Reading a console font file as the system ships it: gzip-compressed (.psf.gz) or not.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace psr {

struct FontFileRead {
  std::optional<std::vector<std::uint8_t>> bytes;  // uncompressed
  std::string error;                               // why not, when there are no bytes
};

// The whole file, uncompressed when it is gzip data, read as it is otherwise.
FontFileRead read_font_file(const std::string& path);

}  // namespace psr
