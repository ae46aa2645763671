// SPDX-License-Identifier: MIT
#include "hicolour_rgb.h"

namespace {

// v cut to `bits` high bits, and whether widening them gives v back.
unsigned Cut(uint8_t v, int bits, bool &exact) {
  const unsigned high = v >> (8 - bits);
  exact &= ((high << (8 - bits)) | (high >> (2 * bits - 8))) == v;
  return high;
}

}  // namespace

bool NarrowRgb(const uint8_t *rgb, size_t n, int depth, uint8_t *out) {
  bool exact = true;
  for (size_t i = 0; i < n; ++i, rgb += 3) {
    if (depth == 24) {
      *out++ = rgb[2], *out++ = rgb[1], *out++ = rgb[0];
      continue;
    }
    const int green = depth == 16 ? 6 : 5;
    const unsigned v = Cut(rgb[0], 5, exact) << (5 + green) | Cut(rgb[1], green, exact) << 5 | Cut(rgb[2], 5, exact);
    *out++ = static_cast<uint8_t>(v), *out++ = static_cast<uint8_t>(v >> 8);
  }
  return exact;
}
