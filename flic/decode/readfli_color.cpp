// SPDX-License-Identifier: MIT
// Palette chunks COLOR_256 and COLOR_64 into the surface's colour table.
#include <cstring>

#include "flic/decode/fli.h"

void Fli_DoColorChunk(const BYTE *frame_buffer_ptr, BYTE *biptr, int16_t type, const BYTE *end) {
  const BYTE *p = frame_buffer_ptr;
  uint32_t biSize;
  std::memcpy(&biSize, biptr, 4);
  BYTE *MyPalette = biptr + biSize;  // RGBQUAD entries: blue, green, red, reserved
  if (end - p < 2) return;
  uint16_t npackets;
  std::memcpy(&npackets, p, 2);
  p += 2;
  uint8_t current_color = 0;  // wraps modulo 256
  // COLOR_64 components run 0..63: times 4, keeping the low 8 bits.
  const int mul = type == FLI_COLOR_256 ? 1 : 4;
  while (npackets != 0) {
    if (end - p < 2) return;
    current_color = static_cast<uint8_t>(current_color + p[0]);
    int count = p[1] == 0 ? 256 : p[1];
    p += 2;
    for (int j = 0; j < count; ++j) {
      if (end - p < 3) return;
      int entry = current_color + j;  // not wrapped: entries past 255 are dropped
      if (entry < 256) {
        BYTE *q = MyPalette + 4 * entry;
        q[2] = static_cast<BYTE>(p[0] * mul);
        q[1] = static_cast<BYTE>(p[1] * mul);
        q[0] = static_cast<BYTE>(p[2] * mul);
      }
      p += 3;
    }
    current_color = static_cast<uint8_t>(current_color + count);
    --npackets;
  }
}
