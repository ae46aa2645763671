// SPDX-License-Identifier: MIT
#include "pngread.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Loads one PNG into a PngPicture through libpng and turns its errors into returned strings.
// ReadPng opens the path with OpenInputFile, tests the signature, lets the caller's check see the
// sides, then has ReadRows enforce the size limits, choose the row format and decode. PngReader is
// the state they share: libpng's error pointer leads back to it, so a message stored before the
// jump is still there for ReadPng, which also closes the stream and frees the libpng structs.
struct PngReader {
  std::FILE *f = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
  bool tooLarge = false;  // the error is the picture's size
};

// libpng forbids an error handler to return, so this jumps to the setjmp in ReadRows, which then
// returns false.
void OnError(png_structp png, png_const_charp msg) {
  static_cast<PngReader *>(png_get_error_ptr(png))->error = msg;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Everything libpng may jump out of; the vectors are sized before the jump
// point can be reached from a row read.
bool ReadRows(PngReader &r, PngPicture &out, std::vector<png_bytep> &rows) {
  // Zero on the first pass, nonzero after a jump. The buffers belong to ReadPng, so a jump back
  // here skips no destructor of theirs.
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, r.f);
  png_read_info(r.png, r.info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0;
  png_get_IHDR(r.png, r.info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
  if (w > kMaxWidth || h > kMaxHeight) {
    r.tooLarge = true;
    r.error = w > kMaxWidth ? "width " + std::to_string(w) + " is more than an animation holds (" + std::to_string(kMaxWidth) + ")"
                            : "height " + std::to_string(h) + " is more than an animation holds (" + std::to_string(kMaxHeight) + ")";
    return false;
  }
  // The player's frame surface: rows rounded up to 8 pixels, at most 64 MiB.
  if (uint64_t((w + 7) & ~7u) * h > (uint64_t(64) << 20)) {
    // At width 32760, for example, 2048 rows make 67092480 bytes and fit, while 2049 pass the
    // limit of 67108864.
    r.tooLarge = true;
    r.error = "width " + std::to_string(w) + " x height " + std::to_string(h) +
              " is more than the player's 64 MiB frame surface holds";
    return false;
  }
  out.width = w;
  out.height = h;
  out.indexed = type == PNG_COLOR_TYPE_PALETTE;
  if (out.indexed) {
    // Indices of 1, 2 or 4 bits are spread to one byte each, unchanged in value.
    png_set_packing(r.png);
    png_colorp pal = nullptr;
    int n = 0;
    if (png_get_PLTE(r.png, r.info, &pal, &n) != 0) {
      for (int i = 0; i < n && i < 256; ++i) {
        out.rgb[3 * i] = pal[i].red;
        out.rgb[3 * i + 1] = pal[i].green;
        out.rgb[3 * i + 2] = pal[i].blue;
      }
    }
  } else {
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_strip_alpha(r.png);
    png_set_gray_to_rgb(r.png);
  }
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const size_t bpp = out.indexed ? 1 : 3;
  // The row pointers below are spaced by exactly this many bytes; a longer row would run into the
  // next one and, at the last, past the buffer.
  if (png_get_rowbytes(r.png, r.info) != bpp * w) {
    r.error = "unexpected row layout";
    return false;
  }
  out.pixels.assign(bpp * w * h, 0);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.pixels.data() + bpp * w * y;
  png_read_image(r.png, rows.data());
  png_read_end(r.png, nullptr);
  return true;
}

}  // namespace

int OpenInputFile(const std::string &path, std::string &why) {
  // O_NONBLOCK keeps the open from hanging on a FIFO; it is cleared again once the file proves to
  // be a regular one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat st;
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? 0 : ENODEV;
  if (err != 0) {
    why = err == EISDIR ? "a folder, not a file" : err == ENODEV ? "not a regular file" : std::strerror(err);
    ::close(fd);
    // close may have changed errno, and callers are promised the reason in it.
    errno = err;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string ReadPng(const std::string &path, PngPicture &out, const PngSidesCheck &check) {
  out = PngPicture{};
  PngReader r;
  std::string why;
  const int fd = OpenInputFile(path, why);
  if (fd < 0) return why;
  r.f = ::fdopen(fd, "rb");
  if (r.f == nullptr) {
    why = std::strerror(errno);
    ::close(fd);
    return why;
  }
  // The signature, then IHDR, the first chunk: its length, type, width and
  // height, for `check` before libpng reads on.
  unsigned char head[24] = {};
  const size_t got = std::fread(head, 1, sizeof head, r.f);
  bool png = got >= 8 && png_sig_cmp(head, 0, 8) == 0;
  // libpng is not told of any bytes already read, so it must find the signature at the start
  // again.
  std::rewind(r.f);
  if (!png) {
    std::fclose(r.f);
    return "not a PNG picture";
  }
  if (check && got == sizeof head && std::memcmp(head + 12, "IHDR", 4) == 0) {
    auto be32 = [](const unsigned char *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; };
    std::string wrong = check(be32(head + 16), be32(head + 20));
    if (!wrong.empty()) {
      std::fclose(r.f);
      return wrong;
    }
  }
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnError, OnWarning);
  if (r.png != nullptr) r.info = png_create_info_struct(r.png);
  std::vector<png_bytep> rows;
  bool ok = r.info != nullptr && ReadRows(r, out, rows);
  png_destroy_read_struct(&r.png, &r.info, nullptr);
  std::fclose(r.f);
  if (ok) return {};
  // A picture that is too large may still be a valid PNG, so its message goes out without the
  // prefix below.
  if (r.tooLarge) return r.error;
  return "not a PNG picture (" + (r.error.empty() ? std::string("cannot be read") : r.error) + ")";
}
