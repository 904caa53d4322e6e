#pragma once
// Reading a console font file as the system ships it: gzip-compressed (.psf.gz) or not.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace psr {

// The whole file, uncompressed when it is gzip data, read as it is otherwise. Only a
// regular file is read, and neither opening nor reading it ever waits on a writer: a
// FIFO, a device or a socket is refused. A file (or what it uncompresses to) larger than
// a console font can be is refused without being read to its end. The reason never
// names the file: the caller does.
Result<std::vector<std::uint8_t>> read_font_file(const std::string& path);

}  // namespace psr
