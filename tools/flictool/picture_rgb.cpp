// SPDX-License-Identifier: MIT
// A hi-colour surface's pixels as 8-bit RGB.
#include <cstring>

#include "picture.h"

namespace {

// A 5- or 6-bit channel widened to 8 bits by repeating its high bits.
inline uint8_t Wide5(unsigned v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
inline uint8_t Wide6(unsigned v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

}  // namespace

void SurfaceRgbRow(const Playback &p, uint16_t y, uint8_t *out) {
  const size_t have = SurfaceColumns(p);
  const uint8_t *in = have > 0 ? SurfaceRowBytes(p, y) : nullptr;
  for (size_t x = 0; x < have; ++x, out += 3) {
    if (p.depth == 24) {  // blue, green, red
      const uint8_t *px = in + 3 * x;
      out[0] = px[2];
      out[1] = px[1];
      out[2] = px[0];
      continue;
    }
    const unsigned v = in[2 * x] | unsigned{in[2 * x + 1]} << 8;
    if (p.depth == 16) {  // 5-6-5
      out[0] = Wide5(v >> 11);
      out[1] = Wide6(v >> 5 & 0x3F);
    } else {  // 5-5-5, bit 15 unused
      out[0] = Wide5(v >> 10 & 0x1F);
      out[1] = Wide5(v >> 5 & 0x1F);
    }
    out[2] = Wide5(v & 0x1F);
  }
  if (have < p.width) std::memset(out, 0, 3 * (p.width - have));
}
