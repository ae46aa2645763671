// SPDX-License-Identifier: MIT
// Pictures for fixtures, the same on every run: pseudo-random palettes, and
// pictures of few colours that each change a small block of the one before,
// so that rectangles, transparency and repeats come into play.
#pragma once
#include <cstdint>
#include <vector>

#include "flicwriter.h"

namespace flicw {

// Deterministic pseudo-random numbers: the next one of `seed`'s sequence.
inline uint32_t Next(uint32_t &seed) { return seed = seed * 1103515245u + 12345u, seed >> 16; }

inline Palette RandomPalette(uint32_t seed) {
  Palette p;
  for (auto &c : p)
    c = {static_cast<uint8_t>(Next(seed)), static_cast<uint8_t>(Next(seed)), static_cast<uint8_t>(Next(seed))};
  return p;
}

// `frames` pictures of w x h in `colours` colours, each changing a block of
// up to 4 x 3 pixels of the one before.
inline std::vector<Picture> Wandering(int w, int h, int frames, int colours, uint32_t seed) {
  std::vector<Picture> pics(1, Picture(w, h));
  for (auto &v : pics[0].pixels) v = static_cast<uint8_t>(Next(seed) % colours);
  while (static_cast<int>(pics.size()) < frames) {
    Picture p = pics.back();
    const int x0 = static_cast<int>(Next(seed) % w), y0 = static_cast<int>(Next(seed) % h);
    for (int y = y0; y < h && y < y0 + 3; ++y)
      for (int x = x0; x < w && x < x0 + 4; ++x) p.at(x, y) = static_cast<uint8_t>(Next(seed) % colours);
    pics.push_back(p);
  }
  return pics;
}

}  // namespace flicw
