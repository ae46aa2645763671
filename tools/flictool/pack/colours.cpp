// SPDX-License-Identifier: MIT
#include "colours.h"

#include <cstring>
#include <unordered_map>

namespace {

uint32_t Key(const uint8_t *c) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

// The length of the run of pixels from i on that repeat pixel i - 1 (i > 0),
// told a block at a time: a picture's flat areas, often most of a large
// canvas, then cost a memory compare rather than a look-up per pixel.
size_t RepeatRun(const uint8_t *rgb, size_t i, size_t n) {
  constexpr size_t kBlock = 64;
  size_t j = i;
  while (j + kBlock <= n && std::memcmp(rgb + 3 * j, rgb + 3 * (j - 1), 3 * kBlock) == 0) j += kBlock;
  while (j < n && std::memcmp(rgb + 3 * j, rgb + 3 * (j - 1), 3) == 0) ++j;
  return j - i;
}

}  // namespace

size_t IndexColours(const uint8_t *rgb, size_t n, const IndexedFrame *prev, IndexedFrame &out) {
  std::unordered_map<uint32_t, int> index;  // colour -> palette index, -1 until given one
  uint32_t last = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) i += RepeatRun(rgb, i, n);
    if (i == n) break;
    uint32_t k = Key(rgb + 3 * i);
    if (k == last) continue;
    last = k;
    if (index.emplace(k, -1).second && index.size() > 256) return index.size();
  }
  out.rgb = prev != nullptr ? prev->rgb : std::array<uint8_t, 768>{};
  bool taken[256] = {};
  // Colours the palette has already keep their index (the first one).
  for (int e = 0; e < 256; ++e) {
    auto it = index.find(Key(&out.rgb[3 * e]));
    if (it != index.end() && it->second < 0) {
      it->second = e;
      taken[e] = true;
    }
  }
  int free = 0;
  for (auto &[k, e] : index) {
    if (e >= 0) continue;
    while (taken[free]) ++free;
    e = free;
    taken[free] = true;
    out.rgb[3 * e] = uint8_t(k >> 16);
    out.rgb[3 * e + 1] = uint8_t(k >> 8);
    out.rgb[3 * e + 2] = uint8_t(k);
  }
  out.pixels.resize(n);
  last = 0xFFFFFFFF;
  int lastIndex = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t k = Key(rgb + 3 * i);
    if (k != last) last = k, lastIndex = index[k];
    const size_t run = 1 + RepeatRun(rgb, i + 1, n);
    std::memset(&out.pixels[i], lastIndex, run);
    i += run - 1;
  }
  return index.size();
}
