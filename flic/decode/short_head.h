// SPDX-License-Identifier: MIT
// Files with a 12-byte header: size, type, frames, width and height, then
// the first frame at FLI_SHORT_HEAD_SIZE, so the word at offset 16 (a full
// header's speed) is the first frame's type. Their type field holds FLI_TYPE
// or FLC_TYPE; either way they play as an FLI at speed 5 (5/70 s a frame)
// whose COLOR_256 chunks hold components of 0 to 63, shown x4 as COLOR_64's.
#pragma once
#include <cstring>

#include "flic/format.h"

#define FLI_SHORT_HEAD_SPEED 5

// True for the first bytes of such a file (FLI_HEAD_AT_SPEED + 2 of them at
// least, zeros where the file is shorter).
inline bool Fli_is_short_head(const uint8_t *head) {
  const uint16_t type = Fli_le16(head + FLI_HEAD_AT_TYPE);
  return (type == FLI_TYPE || type == FLC_TYPE) && Fli_le16(head + FLI_HEAD_AT_SPEED) == FLI_FRAME_TYPE;
}

// The header such a file plays by: its first 12 bytes, the type FLI_TYPE
// and its speed; every other field 0 (no depth, dates or aspect are stored).
inline void Fli_short_head_as_fli(Fli_head *h) {
  Fli_head fli;
  std::memset(&fli, 0, sizeof fli);
  std::memcpy(&fli, h, FLI_SHORT_HEAD_SIZE);
  fli.type = FLI_TYPE;
  fli.speed = FLI_SHORT_HEAD_SPEED;
  *h = fli;
}
