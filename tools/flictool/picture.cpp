// SPDX-License-Identifier: MIT
#include "picture.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// Walks the table of four-byte entries that ends where the pixel rows begin, at kPixelOffset. The
// caller gets a copy, so a later frame can't alter it.
std::vector<uint8_t> SurfacePalette(const Playback &p) {
  std::vector<uint8_t> rgb(768);
  const uint8_t *quad = p.block + 40;  // blue, green, red, reserved
  for (int i = 0; i < 256; ++i) {
    rgb[3 * i] = quad[4 * i + 2];
    rgb[3 * i + 1] = quad[4 * i + 1];
    rgb[3 * i + 2] = quad[4 * i];
  }
  return rgb;
}

size_t SurfaceColumns(const Playback &p) { return p.stride < p.width ? p.stride : p.width; }

const uint8_t *SurfaceRowBytes(const Playback &p, uint16_t y) {
  // With height 200, row 0 is the 200th stored row, 199 x rowBytes past the first. y must be below
  // height: past it the difference turns negative and the cast makes a huge offset.
  return p.block + kPixelOffset + static_cast<size_t>(p.height - 1 - y) * p.rowBytes;  // bottom-up
}

size_t SurfacePixelBytes(const Playback &p) { return size_t(Fli_depth_bytes(p.depth)); }

// Copies one byte for each column, so it suits 8-bit surfaces; the callers here switch to
// SurfaceRgbRow for other depths.
void SurfaceRow(const Playback &p, uint16_t y, uint8_t *out) {
  const size_t have = SurfaceColumns(p);
  if (have > 0) std::memcpy(out, SurfaceRowBytes(p, y), have);
  if (have < p.width) std::memset(out + have, 0, p.width - have);
}

uint32_t IndicesCrc(const Playback &p) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // An empty picture keeps zlib's starting value, 0.
  if (p.width == 0 || p.height == 0) return static_cast<uint32_t>(crc);
  const bool deep = p.depth != 8;
  const size_t bytes = size_t(p.width) * (deep ? 3 : 1);
  std::vector<uint8_t> row(bytes);
  if (p.stride == 0) {
    // No columns: every row is zeros, so combine one row's sum instead of
    // running over width x height zero bytes.
    uLong one = crc32(0L, row.data(), uInt(bytes));
    // crc32_combine gives the sum of two runs laid end to end from their sums and the second's
    // length. With height 3 the total grows from no rows to one, two, then three.
    for (uint32_t y = 0; y < p.height; ++y) crc = crc32_combine(crc, one, z_off_t(bytes));
    return static_cast<uint32_t>(crc);
  }
  for (uint32_t y = 0; y < p.height; ++y) {
    if (deep) SurfaceRgbRow(p, static_cast<uint16_t>(y), row.data());
    else SurfaceRow(p, static_cast<uint16_t>(y), row.data());
    // Carrying the sum from row to row equals one sum over the rows packed together, so the
    // surface's row padding doesn't count.
    crc = crc32(crc, row.data(), uInt(bytes));
  }
  return static_cast<uint32_t>(crc);
}

uint32_t PaletteCrc(const Playback &p) {
  if (p.depth != 8) return 0;
  std::vector<uint8_t> rgb = SurfacePalette(p);
  // Sums the 768 repacked bytes, red first, so the reserved byte of each stored entry has no
  // effect.
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), rgb.data(), 768));
}

namespace {

// Shared by WritePng and the error callback; f is borrowed from the caller.
struct PngWriter {
  std::FILE *f = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
};

void OnPngError(png_structp png, png_const_charp msg) {
  auto *w = static_cast<PngWriter *>(png_get_error_ptr(png));
  w->error = msg;
  // libpng requires that an error handler doesn't return. The message is copied first because its
  // text need not outlive the jump.
  png_longjmp(png, 1);
}

// An empty handler, since libpng's default one prints warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// Everything that libpng may jump out of lives here, with no C++ objects
// whose destructors the jump would skip.
bool WriteRows(PngWriter &w, const Playback &p, const uint8_t *rgb, uint8_t *row) {
  // The first pass yields 0 and goes on; a jump from OnPngError comes back here with 1.
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, w.f);
  const bool deep = p.depth != 8;
  png_set_IHDR(w.png, w.info, p.width, p.height, 8, deep ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette has to be set before png_write_info, which writes the chunks that precede the
  // pixel data.
  if (!deep) {
    png_color colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    png_set_PLTE(w.png, w.info, colors, 256);
  }
  png_write_info(w.png, w.info);
  for (uint32_t y = 0; y < p.height; ++y) {
    if (deep) SurfaceRgbRow(p, static_cast<uint16_t>(y), row);
    else SurfaceRow(p, static_cast<uint16_t>(y), row);
    png_write_row(w.png, row);
  }
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

std::string WritePng(const Playback &p, std::FILE *f) {
  if (p.width == 0 || p.height == 0) return "the picture is empty (width or height 0)";
  std::vector<uint8_t> rgb = SurfacePalette(p);
  // Both buffers belong to this function, outside the reach of the jump, so their memory is
  // released on failure too.
  std::vector<uint8_t> row(size_t(p.width) * (p.depth != 8 ? 3 : 1));
  PngWriter w;
  w.f = f;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, OnPngError, OnPngWarning);
  if (w.png != nullptr) w.info = png_create_info_struct(w.png);
  // info stays null if either libpng structure couldn't be created, so this one test covers both.
  bool ok = w.info != nullptr && WriteRows(w, p, rgb.data(), row.data());
  png_destroy_write_struct(&w.png, &w.info);
  // Bytes still buffered by stdio may fail only now; flushing here catches that while errno is
  // fresh.
  if (ok && std::fflush(f) != 0) {
    ok = false;
    w.error = std::strerror(errno);
  }
  // A failed creation may leave no message, and an empty string would tell the caller that all
  // went well.
  if (!ok && w.error.empty()) w.error = "cannot write the PNG";
  return ok ? std::string() : w.error;
}
