// SPDX-License-Identifier: MIT
// The frame surface at the file's depth (flic/decode/frame_surface.h):
// 8-bit pixels through the colour table, or true-colour pixels that carry
// their own colours.
#include "app/kavrel.h"

int SurfaceDepth(const Fli_head *head) {
  int depth = Fli_file_depth(head->type, head->bits_a_pixel);
  return depth == 0 ? 8 : depth;  // such a file is refused when it opens
}

// A true-colour surface keeps what follows its header (a 5-6-5 one its masks).
void SurfaceClear(BYTE *block) {
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)block;
  DWORD from = bi->biBitCount == 8 ? bi->biSize : dwOffBits;
  hmemset(block + from, 0, (int32_t)(dwOffBits - from + bi->biSizeImage));
}

UINT SurfaceColours(const BITMAPINFO *header) {
  return header->bmiHeader.biBitCount == 8 ? DIB_PAL_COLORS : DIB_RGB_COLORS;
}
