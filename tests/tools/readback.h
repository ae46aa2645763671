// SPDX-License-Identifier: MIT
// Animations read back as a viewer shows them: each frame the whole canvas
// as 0xRRGGBB pixels, with how long it shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Shown {
  std::vector<uint32_t> rgb;  // width x height, top row first
  int64_t duration = 0;       // GIF: centiseconds; WebP: milliseconds
  int left = 0, top = 0, width = 0, height = 0;  // GIF only: the image's rectangle
  int transparent = -1;                          // GIF only: its transparent index
};

struct Animation {
  std::string error;  // empty when the file was read
  int width = 0, height = 0;
  bool loops_forever = false;
  int local_tables = 0;  // GIF only: images that carry their own colour table
  std::vector<Shown> frames;
};

// Composes every image with giflib's decoder (disposal "none" or "leave in
// place" only: the writer uses no other).
Animation ReadGif(const std::string &path);
// Decodes every frame with libwebp's animation decoder.
Animation ReadWebp(const std::string &path);

// What the decoder shows for frames 1 to max(frame_count, 1), in the header's
// width x height, through each frame's palette; `speed` and `flc` are read
// from the header. Empty with `error` set when the file cannot be played.
struct Decoded {
  std::string error;
  int width = 0, height = 0;
  bool flc = false;
  int32_t speed = 0;
  std::vector<std::vector<uint32_t>> frames;
};
Decoded DecodeFrames(const std::string &path);
