// SPDX-License-Identifier: MIT
// A thumbnail of an animation: its first frame as the decoder reads it,
// scaled to fit a square of `size` pixels with the pixels shaped as the
// file's display showed them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flic/play/playback.h"

namespace thumbnail {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height x (red, green, blue), top row first
};

// A decoded frame: the surface flictool's playback reads it into (bitmap
// header, colour table, rows of `stride` pixels, the bottom row first; a
// hi-colour file's pixels of `depth` bits), kept as it is, however large.
class Frame {
 public:
  Frame() = default;
  Frame(const Frame &) = delete;
  Frame &operator=(const Frame &) = delete;
  ~Frame();
  int width = 0, height = 0, stride = 0;
  int depth = 8;  // 8 (through the colour table), or 15, 16 or 24
  uint16_t across = 1, down = 1;  // the pixel's shape (Fli_PixelAspect)
  const uint8_t *Row(int y) const;  // row y, counted from the top
  const uint8_t *Colour(int index) const;  // blue, green, red of a palette entry
  // Row y (counted from the top) of a hi-colour frame as width x (red,
  // green, blue) into out.
  void RgbRow(int y, uint8_t *out) const;

 private:
  friend bool FirstFrame(const std::string &path, Frame *frame, std::string *why);
  Playback playback_;
};

// The first frame of the animation at path. False, with *why set, when the
// file is no animation that can be read, has no picture, or its picture is
// too large for memory.
bool FirstFrame(const std::string &path, Frame *frame, std::string *why);

// The size of the thumbnail of a width x height picture with pixels
// across : down: the picture as shown in that shape (Fli_AspectSize), made
// smaller (never larger) to fit size x size, keeping its shape; each side
// at least 1.
void FitSize(int width, int height, uint16_t across, uint16_t down, int size, int *outWidth,
             int *outHeight);

// Nearest-neighbour scaling to width x height, in colour: each output pixel
// takes the source pixel under its centre.
Image Scale(const Frame &source, int width, int height);

}  // namespace thumbnail
