// SPDX-License-Identifier: MIT
#include "pack_png.h"

#include <png.h>

#include <cstdio>

namespace {

// Everything libpng may jump out of; the vectors are made before it.
bool Write(png_structp png, png_infop info, std::FILE *f, const PngSpec &s, std::vector<png_color> &pal,
           std::vector<png_bytep> &rows) {
  // An error inside any later libpng call comes back here and makes the function return false,
  // leaving the cleanup to WritePngFile.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!pal.empty()) png_set_PLTE(png, info, pal.data(), int(pal.size()));
  const size_t rowBytes = png_get_rowbytes(png, info);
  // The row size follows from the header set above: 5 pixels at 4 bits take 3 bytes, so 3 rows
  // need 9. Fewer samples fail here, before a row pointer can run past them.
  if (s.samples.size() < rowBytes * s.height) return false;
  for (uint32_t y = 0; y < s.height; ++y) rows[y] = const_cast<uint8_t *>(s.samples.data()) + rowBytes * y;
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePngFile(const std::string &path, const PngSpec &s) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_color> pal;
  for (const auto &c : s.palette) pal.push_back({c[0], c[1], c[2]});
  std::vector<png_bytep> rows(s.height);
  // A null info also covers a failed png, since info is only created from a png that exists.
  bool ok = info != nullptr && Write(png, info, f, s, pal, rows);
  png_destroy_write_struct(&png, &info);
  // fclose comes first so that the file is closed even after a failure, and an error flushing the
  // last bytes counts as one.
  return std::fclose(f) == 0 && ok;
}
