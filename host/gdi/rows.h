// Row loops of StretchDIBits: 8-bit pixel values through a 256-entry colour
// table into 32-bit client pixels.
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

}  // namespace host::detail
