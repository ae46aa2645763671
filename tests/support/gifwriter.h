// SPDX-License-Identifier: MIT
// GIFs made image by image with giflib, for the tests and the fuzz seeds of
// pack's GIF reader: rectangles, transparency, the disposals, local colour
// tables and interlace.
#pragma once
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

struct GifImage {
  int left, top, width, height;
  std::vector<uint8_t> pixels;  // width x height indices, top row first
  int disposal, transparent, delay;
  bool interlace = false;
  std::vector<GifColorType> local;  // empty: the global table
};

// Writes a GIF89a of the screen w x h with the global table and the images;
// false when giflib fails.
bool WriteGif(const std::string &path, int w, int h, const std::vector<GifColorType> &global,
              const std::vector<GifImage> &images);
