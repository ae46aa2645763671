// SPDX-License-Identifier: MIT
#include "rgb.h"

#include <cstring>

namespace kavrel {

namespace {

// Repeating the high bits makes full scale reach 255: 31 gives 248 | 7 = 255, and 16 gives 128 | 4
// = 132. The value must already be cut to 5 bits.
inline uint8_t Wide5(unsigned v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
inline uint8_t Wide6(unsigned v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// One row of `width` pixels of `depth` bits.
void RowRgb(const FrameData &f, const uint8_t *in, uint16_t width, uint8_t *out) {
  switch (f.depth) {
    case 8:
      for (size_t x = 0; x < width; ++x) std::memcpy(out + x * 3, &f.rgb[in[x] * 3u], 3);
      return;
    case 24:  // blue, green, red
      for (size_t x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      return;
    case 16:  // 5-6-5, little-endian
      for (size_t x = 0; x < width; ++x, in += 2, out += 3) {
        // Put together from bytes, so neither the machine's byte order nor the row's alignment
        // matters.
        const unsigned v = in[0] | unsigned{in[1]} << 8;
        out[0] = Wide5(v >> 11);
        out[1] = Wide6(v >> 5 & 0x3F);
        out[2] = Wide5(v & 0x1F);
      }
      return;
    default:  // 15: 5-5-5, little-endian, the top bit unused
      for (size_t x = 0; x < width; ++x, in += 2, out += 3) {
        const unsigned v = in[0] | unsigned{in[1]} << 8;
        // The mask drops the unused top bit, which 5-6-5 has no need to do for its red.
        out[0] = Wide5(v >> 10 & 0x1F);
        out[1] = Wide5(v >> 5 & 0x1F);
        out[2] = Wide5(v & 0x1F);
      }
  }
}

}  // namespace

void FrameRgb(const FrameData &f, uint16_t width, uint16_t height, uint8_t *out) {
  // y is made signed because rowStep can be negative, stepping up through a surface stored bottom
  // row first.
  for (size_t y = 0; y < height; ++y, out += size_t{width} * 3)
    RowRgb(f, f.pixels.get() + static_cast<ptrdiff_t>(y) * f.rowStep, width, out);
}

}  // namespace kavrel
