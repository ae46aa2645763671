// SPDX-License-Identifier: MIT
// A DIB for StretchDIBits tests, and the colours its pixels are shown in:
// 8-bit through a palette, or true-colour.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/api/windows.h"

// Colour k of MakePalette(blue): red k, green 255 - k.
inline uint32_t Colour(int k, uint8_t blue = 7) {
  return uint32_t(k) << 16 | uint32_t(255 - k) << 8 | blue;
}

// A channel of `bits` bits widened to 8 by repeating its high bits.
inline uint32_t Widen(uint32_t v, int bits) {
  return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4);
}

// The colour of a true-colour pixel of `depth` (15: 5-5-5, 16: 5-6-5, 24:
// blue, green, red bytes) stored at p.
inline uint32_t TrueColour(int depth, const uint8_t *p) {
  if (depth == 24) return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  const uint32_t v = p[0] | uint32_t(p[1]) << 8;
  const int green = depth == 15 ? 5 : 6;
  const uint32_t r = (v >> (5 + green)) & 31, g = (v >> 5) & ((1u << green) - 1), b = v & 31;
  return Widen(r, 5) << 16 | Widen(g, green) << 8 | Widen(b, 5);
}

// A DIB of bw x bh (bottom-up, or top-down with a negative height) whose
// stored bytes all differ from their neighbours. Depth 8 has an identity
// DIB_PAL_COLORS table; 15 is 16-bit BI_RGB, 16 is BI_BITFIELDS 5-6-5 with
// its masks after the header, 24 is BI_RGB.
struct Surface {
  std::vector<uint8_t> header, bits;
  int bw, bh, depth, stride;
  bool bottomUp;
  Surface(int w, int h, bool up, int d = 8)
      : bw(w), bh(h), depth(d), stride((w * Bytes() + 3) & ~3), bottomUp(up) {
    const WORD count = WORD(d == 15 ? 16 : d);
    const DWORD compression = d == 16 ? BI_BITFIELDS : BI_RGB;
    const DWORD colours = d == 8 ? 256 : 0;
    BITMAPINFOHEADER bi = {40, w, up ? h : -h, 1, count, compression, DWORD(stride * h), 1, 1,
                           colours, colours};
    header.resize(40 + 512);
    std::memcpy(header.data(), &bi, 40);
    if (d == 8)
      for (int i = 0; i < 256; ++i) std::memcpy(&header[40 + 2 * i], &i, 2);
    if (d == 16) {
      const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
      std::memcpy(&header[40], masks, sizeof masks);
    }
    bits.resize(size_t(stride) * h);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 7 + i / size_t(stride) * 13);
  }
  int Bytes() const { return depth == 8 ? 1 : depth == 24 ? 3 : 2; }
  UINT Usage() const { return depth == 8 ? DIB_PAL_COLORS : DIB_RGB_COLORS; }
  const BITMAPINFO *Info() const { return reinterpret_cast<const BITMAPINFO *>(header.data()); }
  // The colour pixel x of storage row `row` shows in (8-bit: through MakePalette(7)).
  uint32_t ColourAt(int x, int row) const {
    const uint8_t *p = &bits[size_t(row) * stride + size_t(x) * Bytes()];
    return depth == 8 ? Colour(*p) : TrueColour(depth, p);
  }
};

inline HPALETTE MakePalette(uint8_t blue) {
  std::vector<uint8_t> mem(8 + 4 * 256);
  auto *lp = reinterpret_cast<LOGPALETTE *>(mem.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int k = 0; k < 256; ++k) lp->palPalEntry[k] = {uint8_t(k), uint8_t(255 - k), blue, 0};
  return CreatePalette(lp);
}
