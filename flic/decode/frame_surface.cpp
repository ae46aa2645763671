// SPDX-License-Identifier: MIT
#include "flic/decode/frame_surface.h"

#include <cstring>

#include "host/api/gdi.h"

void Fli_surface_header(BYTE *block, uint16_t width, uint16_t height, int depth) {
  const uint32_t row = Fli_surface_row_bytes(width, depth);
  BITMAPINFOHEADER h{};
  h.biSize = FLI_SURFACE_HEAD_SIZE;
  h.biWidth = eight(width);
  h.biHeight = height;
  h.biPlanes = 1;
  // Depths 15 and 16 both give 16 here, as (15 + 7) / 8 is 2; only biCompression lets
  // Fli_surface_depth tell them apart.
  h.biBitCount = static_cast<WORD>(8 * Fli_depth_bytes(depth));
  h.biCompression = depth == 16 ? FLI_BI_BITFIELDS : BI_RGB;
  h.biSizeImage = row * height;
  h.biXPelsPerMeter = 1;
  h.biYPelsPerMeter = 1;
  h.biClrUsed = depth == 8 ? 256 : 0;
  h.biClrImportant = h.biClrUsed;
  // Copied bytewise, so block needs no particular alignment.
  std::memcpy(block, &h, sizeof h);
  if (depth == 16) {
    const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    // The masks take the first 12 of the 1024 bytes between header and pixels.
    std::memcpy(block + FLI_SURFACE_HEAD_SIZE, masks, sizeof masks);
  }
}
