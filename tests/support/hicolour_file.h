// SPDX-License-Identifier: MIT
// A small hi-colour animation written in the test, and the colours its
// pictures hold by the pixel layouts alone (not through the decoder): for
// comparing what a window, a thumbnail or a page shows with the file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flicwriter.h"

namespace hicolour {

inline int Bytes(int depth) { return depth == 24 ? 3 : 2; }

// The value stored for pixel (x, y) of frame k: every channel bit changes
// between neighbours somewhere; bit 15 of a 5-5-5 pixel is set in some, as
// files may leave it.
inline uint32_t Stored(int depth, int x, int y, int k) {
  const uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ uint32_t(k) * 0xC2B2AE3Du;
  const uint32_t v = h ^ h >> 15;
  return depth == 24 ? v & 0xFFFFFF : v & 0xFFFF;
}

// The 0xRRGGBB colour of a stored value: 5- and 6-bit channels widened by
// repeating their high bits.
inline uint32_t Colour(int depth, uint32_t v) {
  if (depth == 24) return v;
  auto widen = [](uint32_t c, int bits) { return bits == 5 ? c << 3 | c >> 2 : c << 2 | c >> 4; };
  const int g = depth == 16 ? 6 : 5;
  const uint32_t r = v >> (5 + g) & 31, gr = v >> 5 & ((1u << g) - 1), b = v & 31;
  return widen(r, 5) << 16 | widen(gr, g) << 8 | widen(b, 5);
}

inline uint32_t Rgb(int depth, int x, int y, int k) { return Colour(depth, Stored(depth, x, y, k)); }

// A w x h file of `type` whose header says `bits` (the file's depth is
// `depth`): frame 1 an FLI_COPY of picture 1, frames 2 to `frames` DTA_COPY
// chunks of pictures 2 on, and the ring frame picture 1 again. A line of an
// odd width carries one more pixel (0xFF bytes, not shown), as such files do.
inline flicw::Bytes File(uint16_t type, uint16_t bits, int depth, int w, int h, int frames) {
  flicw::File f;
  f.header.type = type;
  f.header.bits_a_pixel = bits;
  f.header.width = uint16_t(w);
  f.header.height = uint16_t(h);
  f.header.frames = uint16_t(frames);
  f.header.speed = 20;
  for (int k = 1; k <= frames + 1; ++k) {
    const int picture = k > frames ? 1 : k;
    flicw::Bytes pixels;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        for (int i = 0; i < Bytes(depth); ++i) pixels.push_back(uint8_t(Stored(depth, x, y, picture) >> 8 * i));
      if (w & 1) pixels.insert(pixels.end(), size_t(Bytes(depth)), 0xFF);
    }
    f.frames.push_back(flicw::Frame({flicw::Chunk(k == 1 ? FLI_COPY : DTA_COPY, pixels)}));
  }
  return f.Build();
}

// The kinds of hi-colour file: type, header depth, the file's depth.
struct Kind {
  const char *name;
  uint16_t type, bits;
  int depth;
};
inline const std::vector<Kind> &Kinds() {
  static const std::vector<Kind> kinds = {{"hi-colour 15", FLC_HICOLOR_TYPE, 15, 15},
                                          {"hi-colour 16", FLC_HICOLOR_TYPE, 16, 16},
                                          {"hi-colour 24", FLC_HICOLOR_TYPE, 24, 24},
                                          {"FLC of depth 16", FLC_TYPE, 16, 15}};
  return kinds;
}

}  // namespace hicolour
