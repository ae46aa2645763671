// SPDX-License-Identifier: MIT
// Row loops of StretchDIBits: 8-bit pixel values through a 256-entry colour
// table, or true-colour pixels, into 32-bit client pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace host::detail {

// The colour of each pixel value, and the same colours split into four
// tables of one byte each (byte k of every colour, lowest first) for loops
// that look up 64 values at once a byte at a time.
struct ColourTable {
  alignas(64) uint32_t rgb[256];
  alignas(64) uint8_t bytes[4][256];
  // Fills bytes from rgb.
  void Split() {
    for (int i = 0; i < 256; ++i)
      for (int k = 0; k < 4; ++k) bytes[k][i] = uint8_t(rgb[i] >> (8 * k));
  }
};

struct RowKernels {
  // dst[i] = table.rgb[src[i]] for i < n.
  void (*translate)(const uint8_t *src, uint32_t *dst, int n, const ColourTable &table);
  // dst[2i] = dst[2i + 1] = src[i] for i < n.
  void (*twice)(const uint32_t *src, uint32_t *dst, int n);
};

// The kernels this processor can run, the ones StretchDIBits uses first;
// the portable ones are always there, last.
const std::vector<RowKernels> &AllRowKernels();

// The pixel layouts of true-colour DIBs, little-endian: 16 bits of 5-5-5
// (bit 15 unused) or 5-6-5 red, green, blue from the top; 24 bits as the
// bytes blue, green, red.
enum HiColourLayout { kRgb555, kRgb565, kBgr24, kHiColourLayouts };

// The 32-bit colour of one true-colour pixel: a channel of fewer than 8 bits
// is widened by repeating its high bits, so that its largest value is 255.
inline uint32_t HiColour(HiColourLayout layout, const uint8_t *p) {
  if (layout == kBgr24) return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  const uint32_t v = p[0] | uint32_t(p[1]) << 8;
  if (layout == kRgb555) {
    const uint32_t c = (v & 0x7C00) << 9 | (v & 0x03E0) << 6 | (v & 0x001F) << 3;
    return c | (c >> 5 & 0x070707);
  }
  const uint32_t c = (v & 0xF800) << 8 | (v & 0x07E0) << 5 | (v & 0x001F) << 3;
  return c | (c >> 5 & 0x070007) | (c >> 6 & 0x000300);
}

inline int HiColourBytes(HiColourLayout layout) { return layout == kBgr24 ? 3 : 2; }

// dst[i] = HiColour(layout, src + i * HiColourBytes(layout)) for i < n, one
// function per layout.
struct HiColourKernels {
  void (*translate[kHiColourLayouts])(const uint8_t *src, uint32_t *dst, int n);
};

// As AllRowKernels, for true-colour rows.
const std::vector<HiColourKernels> &AllHiColourKernels();

}  // namespace host::detail
