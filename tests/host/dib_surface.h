// An 8-bit DIB for StretchDIBits tests, and the palette its pixel values
// are shown through.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/api/windows.h"

// A DIB of bw x bh (bottom-up, or top-down with a negative height) whose
// stored bytes all differ from their neighbours, with an identity
// DIB_PAL_COLORS table.
struct Surface {
  std::vector<uint8_t> header, bits;
  int bw, bh, stride;
  bool bottomUp;
  Surface(int w, int h, bool up) : bw(w), bh(h), stride((w + 3) & ~3), bottomUp(up) {
    BITMAPINFOHEADER bi = {40, w, up ? h : -h, 1, 8, BI_RGB, DWORD(stride * h), 1, 1, 256, 256};
    header.resize(40 + 512);
    std::memcpy(header.data(), &bi, 40);
    for (int i = 0; i < 256; ++i) std::memcpy(&header[40 + 2 * i], &i, 2);
    bits.resize(size_t(stride) * h);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 7 + i / size_t(stride) * 13);
  }
  const BITMAPINFO *Info() const { return reinterpret_cast<const BITMAPINFO *>(header.data()); }
};

// Colour k of MakePalette(blue): red k, green 255 - k.
inline uint32_t Colour(int k, uint8_t blue = 7) {
  return uint32_t(k) << 16 | uint32_t(255 - k) << 8 | blue;
}

inline HPALETTE MakePalette(uint8_t blue) {
  std::vector<uint8_t> mem(8 + 4 * 256);
  auto *lp = reinterpret_cast<LOGPALETTE *>(mem.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int k = 0; k < 256; ++k) lp->palPalEntry[k] = {uint8_t(k), uint8_t(255 - k), blue, 0};
  return CreatePalette(lp);
}

