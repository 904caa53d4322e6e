#include "machine/window/font_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace psr {
namespace {

// A console font is a few kilobytes; more than this, compressed or not, is not one.
constexpr std::size_t kMostFontBytes = 4u << 20;
constexpr std::size_t kChunkBytes = 64u << 10;
constexpr std::uint8_t kGzipMagic[] = {0x1F, 0x8B};
constexpr const char* kFarTooLarge = "it is far too large for a console font";
// zlib's window bits for a gzip stream only (15, plus 16 for its header and trailer).
constexpr int kGzipWindowBits = 15 + 16;

using FontBytes = Result<std::vector<std::uint8_t>>;

FontBytes failure(std::string why) {
  return FontBytes::failure(std::move(why));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool starts_gzip(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes.size() - at >= sizeof kGzipMagic &&
         std::memcmp(bytes.data() + at, kGzipMagic, sizeof kGzipMagic) == 0;
}

// The file's bytes, at most kMostFontBytes of them; an error when it holds more.
FontBytes read_bounded(int fd) {
  std::vector<std::uint8_t> bytes;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kChunkBytes);
    const ssize_t count = read(fd, bytes.data() + had, kChunkBytes);
    if (count < 0 && errno == EINTR) {
      bytes.resize(had);
      continue;
    }
    if (count < 0) return failure(std::strerror(errno));
    bytes.resize(had + static_cast<std::size_t>(count));
    if (count == 0) return bytes;
    if (bytes.size() > kMostFontBytes) return failure(kFarTooLarge);
  }
}

// The uncompressed bytes of every gzip member in `compressed`, one after another; what
// follows the last member and is not another is ignored, as gzip itself does.
FontBytes gunzip(const std::vector<std::uint8_t>& compressed) {
  z_stream stream{};
  if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return failure("no memory to uncompress it");
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::vector<std::uint8_t> bytes;
  std::string error;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kChunkBytes);
    stream.next_out = bytes.data() + had;
    stream.avail_out = static_cast<uInt>(kChunkBytes);
    const int result = inflate(&stream, Z_NO_FLUSH);
    bytes.resize(bytes.size() - stream.avail_out);
    if (bytes.size() > kMostFontBytes) {
      error = kFarTooLarge;
      break;
    }
    if (result == Z_STREAM_END) {
      const std::size_t at = compressed.size() - stream.avail_in;
      if (!starts_gzip(compressed, at) || inflateReset(&stream) != Z_OK) break;
      continue;
    }
    if (result == Z_OK) continue;
    if (result == Z_BUF_ERROR && stream.avail_in == 0) {
      error = "its compressed data is cut short or damaged";
    } else if (result == Z_MEM_ERROR) {
      error = "no memory to uncompress it";
    } else {
      error = std::string("its compressed data is damaged (") +
              (stream.msg != nullptr ? stream.msg : "no reason given") + ")";
    }
    break;
  }
  inflateEnd(&stream);
  if (!error.empty()) return failure(error);
  return bytes;
}

}  // namespace

Result<std::vector<std::uint8_t>> read_font_file(const std::string& path) {
  // Opened without waiting: a FIFO without a writer (or a device) would hold the open
  // up for ever. Only a regular file is read, and no more of it than a font can be.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return failure(std::strerror(errno));
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return failure(std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return failure(std::strerror(EISDIR));
  if (!S_ISREG(status.st_mode)) return failure("it is not a regular file");
  if (static_cast<std::uintmax_t>(status.st_size) > kMostFontBytes) return failure(kFarTooLarge);
  FontBytes read = read_bounded(file.get());
  if (!read || !starts_gzip(*read, 0)) return read;
  return gunzip(*read);
}

}  // namespace psr
