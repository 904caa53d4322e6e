#include "machine/window/font_file.hpp"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace psr {
namespace {

// A console font is a few kilobytes; more than this is not one.
constexpr std::size_t kMostFontBytes = 4u << 20;
constexpr unsigned kReadChunk = 64u << 10;

}  // namespace

FontFileRead read_font_file(const std::string& path) {
  errno = 0;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    return {std::nullopt, errno != 0 ? std::strerror(errno) : "it cannot be opened"};
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kReadChunk);
    const int count = gzread(file, bytes.data() + had, kReadChunk);
    if (count < 0) {
      int code = 0;
      const char* message = gzerror(file, &code);
      error = code == Z_ERRNO ? std::strerror(errno) : message;
      break;
    }
    bytes.resize(had + static_cast<std::size_t>(count));
    if (count == 0) {
      int code = Z_OK;
      gzerror(file, &code);
      if (code != Z_OK) error = "its compressed data is cut short or damaged";
      break;
    }
    if (bytes.size() > kMostFontBytes) {
      error = "it is far too large for a console font";
      break;
    }
  }
  gzclose(file);
  if (!error.empty()) return {std::nullopt, error};
  return {std::move(bytes), {}};
}

}  // namespace psr
