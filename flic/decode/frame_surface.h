// SPDX-License-Identifier: MIT
// The frame surface block the decoder writes into, as every player builds
// it: a 40-byte BITMAPINFOHEADER, 1024 bytes after it, then the pixel rows,
// bottom-up, at FLI_SURFACE_PIXELS_AT.
//   depth  biBitCount  biCompression  the 1024 bytes          a pixel
//   8      8           BI_RGB         256 RGBQUADs            a colour index
//   15     16          BI_RGB         unused (0)              5-5-5, little-endian
//   16     16          BI_BITFIELDS   masks F800, 07E0, 001F  5-6-5, little-endian
//   24     24          BI_RGB         unused (0)              bytes blue, green, red
// biWidth is eight(width) for every depth; a row holds biWidth pixels,
// biWidth * biBitCount / 8 bytes. biClrUsed is 256 for 8 bits, else 0.
// The decoder takes the depth from the header it is handed, so any surface
// laid out so decodes alike.
#pragma once
#include <cstdint>

#include "flic/decode/fli.h"

#define FLI_SURFACE_HEAD_SIZE 40
#define FLI_SURFACE_PIXELS_AT (FLI_SURFACE_HEAD_SIZE + 1024)
#define FLI_BI_BITFIELDS 3  // biCompression of a 5-6-5 surface

// Bytes a pixel of a depth of 8, 15, 16 or 24: 1, 2, 2, 3.
inline int Fli_depth_bytes(int depth) { return (depth + 7) / 8; }

// The bytes of one surface row of a picture `width` pixels wide: eight(width)
// pixels (which wraps to 0 above 65528, a surface without columns).
inline uint32_t Fli_surface_row_bytes(uint16_t width, int depth) {
  return uint32_t{eight(width)} * static_cast<uint32_t>(Fli_depth_bytes(depth));
}

// The whole block's bytes (header, the 1024 bytes, rows); 64-bit, so that no
// picture side overflows on the way.
inline uint64_t Fli_surface_bytes(uint16_t width, uint16_t height, int depth) {
  return FLI_SURFACE_PIXELS_AT + uint64_t{Fli_surface_row_bytes(width, depth)} * height;
}

// Writes the header of a surface for a width x height picture of `depth`
// (8, 15, 16 or 24) at the start of `block`, which holds
// Fli_surface_bytes(width, height, depth) bytes, and, for depth 16, the three
// masks after it; the rest of the block is left as it is.
void Fli_surface_header(BYTE *block, uint16_t width, uint16_t height, int depth);

// The depth a surface header says: 24 for 24 bits a pixel, 16 for 16 bits
// with BI_BITFIELDS, 15 for 16 bits otherwise, else 8 (a header of 8 bits or
// any other count).
inline int Fli_surface_depth(const BYTE *block) {
  const uint16_t bits = static_cast<uint16_t>(block[14] | block[15] << 8);  // biBitCount
  if (bits == 24) return 24;
  if (bits == 16) return block[16] == FLI_BI_BITFIELDS && block[17] == 0 && block[18] == 0 && block[19] == 0 ? 16 : 15;
  return 8;
}
