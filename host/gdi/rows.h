// Row loops of StretchDIBits: 8-bit pixel values through a 256-entry colour
// table into 32-bit client pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace host::detail {

struct RowKernels {
  // dst[i] = lut[src[i]] for i < n.
  void (*translate)(const uint8_t *src, uint32_t *dst, int n, const uint32_t *lut);
  // dst[2i] = dst[2i + 1] = src[i] for i < n.
  void (*twice)(const uint32_t *src, uint32_t *dst, int n);
};

// The kernels this processor can run, the ones StretchDIBits uses first;
// the portable ones are always there, last.
const std::vector<RowKernels> &AllRowKernels();

}  // namespace host::detail
