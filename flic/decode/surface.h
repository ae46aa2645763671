// SPDX-License-Identifier: MIT
// Surface geometry, dirty-rectangle bounds and clipped row writes: what the
// pixel writers and the chunk decoders' per-row fast paths share.
#pragma once
#include <cstring>
#include <utility>

#include "flic/decode/fli.h"
#include "flic/decode/frame_surface.h"

namespace fli_detail {

// A little-endian 16-bit word of the payload.
inline uint16_t Word(const BYTE *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The pixel rows of a frame surface. Width and height are the header's
// biWidth and biHeight, low 16 bits taken as signed; rows are stored
// bottom-up, rowBytes apart (width times the bytes a pixel of the depth the
// header says; see flic/decode/frame_surface.h).
struct Surface {
  BYTE *pixels;
  int32_t width;
  int32_t height;
  int32_t rowBytes;
  int32_t pixelBytes;

  bool HasRow(int32_t y) const { return y >= 0 && y < height && width > 0; }
  BYTE *Row(int32_t y) const { return pixels + (height - 1 - y) * rowBytes; }
  // Row y, or null when it lies outside the surface.
  BYTE *RowOrNull(int32_t y) const { return HasRow(y) ? Row(y) : nullptr; }
};

inline Surface SurfaceOf(BYTE *biptr) {
  int32_t w, h;
  std::memcpy(&w, biptr + 4, 4);
  std::memcpy(&h, biptr + 8, 4);
  const int32_t width = static_cast<int16_t>(w), bytes = Fli_depth_bytes(Fli_surface_depth(biptr));
  return {biptr + FLI_SURFACE_PIXELS_AT, width, static_cast<int16_t>(h), width * bytes, bytes};
}

// The dirty rectangle held in locals while one chunk decodes.
struct Dirty {
  int16_t xmin, xmax, ymin, ymax;

  static Dirty Load() { return {Xmin, Xmax, Ymin, Ymax}; }
  void Store() const {
    Xmin = xmin;
    Xmax = xmax;
    Ymin = ymin;
    Ymax = ymax;
  }
  // Signed comparisons; `right` is the right-most column already computed
  // in 16-bit arithmetic by the caller.
  void Widen(int16_t x, int16_t right, int16_t y) {
    if (x < xmin) xmin = x;
    if (right > xmax) xmax = right;
    if (y < ymin) ymin = y;
    if (y > ymax) ymax = y;
  }
};

// While a BLACK chunk's result still stands in the current frame, every
// pixel write is logged so that a further BLACK clears only what was written
// since (bounded work when a body repeats BLACK chunks).
extern bool g_logWrites;
void LogWrite(BYTE *p, int32_t n);
inline void Written(BYTE *p, int32_t n) {
  if (g_logWrites) LogWrite(p, n);
}
void FrameLogBegin();
void FrameLogEnd();

// Clips the run [x, x + n) to a row of `width` columns; false when nothing is
// left. `lead` is how many leading run elements were cut on the left.
inline bool ClipRun(int32_t width, int32_t &x, int32_t &n, int32_t &lead) {
  lead = 0;
  if (n <= 0) return false;
  int32_t x1 = x + n;
  if (x < 0) {
    lead = -x;
    x = 0;
  }
  if (x1 > width) x1 = width;
  n = x1 - x;
  return n > 0;
}

// Copies n bytes to columns x.. of `row` (null: the row is off the surface).
inline void CopyRun(BYTE *row, int32_t width, int32_t x, const BYTE *src, int32_t n) {
  if (row == nullptr) return;
  if (x < 0 || n <= 0 || x + n > width) {
    int32_t lead;
    if (!ClipRun(width, x, n, lead)) return;
    src += lead;
  }
  std::memcpy(row + x, src, static_cast<size_t>(n));
  Written(row + x, n);
}

inline void FillRun(BYTE *row, int32_t width, int32_t x, BYTE c, int32_t n) {
  if (row == nullptr) return;
  if (x < 0 || n <= 0 || x + n > width) {
    int32_t lead;
    if (!ClipRun(width, x, n, lead)) return;
  }
  hmemset(row + x, c, n);
  Written(row + x, n);
}

// n bytes of the pair pattern (low byte at column x, high byte at x + 1, ...).
inline void PairRun(BYTE *row, int32_t width, int32_t x, uint16_t pair, int32_t n) {
  if (row == nullptr) return;
  int32_t lead = 0;
  if (x < 0 || n <= 0 || x + n > width) {
    if (!ClipRun(width, x, n, lead)) return;
  }
  BYTE lo = static_cast<BYTE>(pair), hi = static_cast<BYTE>(pair >> 8);
  if (lead & 1) std::swap(lo, hi);
  BYTE *d = row + x;
  if (lo == hi) {
    std::memset(d, lo, static_cast<size_t>(n));
  } else {
    uint64_t pat = 0x0001000100010001ull * (lo | (static_cast<uint64_t>(hi) << 8));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(d + i, &pat, 8);
    for (; i < n; ++i) d[i] = (i & 1) ? hi : lo;
  }
  Written(d, n);
}

}  // namespace fli_detail
