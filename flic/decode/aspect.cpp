// SPDX-License-Identifier: MIT
// The pixel shape of a file's display and the picture size it gives.
#include "flic/decode/aspect.h"

void Fli_PixelAspect(const Fli_head *head, uint16_t *across, uint16_t *down) {
  *across = 1;
  *down = 1;
  // Hi-colour files keep the FLC header and its aspect fields.
  const bool flcHeader = head->type == FLC_TYPE || head->type == FLC_HICOLOR_TYPE || head->type == FLC_HI15_TYPE;
  if (flcHeader && head->aspectx != 0 && head->aspecty != 0) {
    *across = head->aspecty;
    *down = head->aspectx;
  } else if (head->width == 320 && head->height == 200) {
    *across = 5;
    *down = 6;
  }
}

// n * num / den rounded to the nearest, at least 1 for a side that is not 0,
// at most limit.
static int32_t Scaled(uint16_t n, uint16_t num, uint16_t den, int32_t limit) {
  int64_t v = ((int64_t)n * num * 2 + den) / (2 * (int64_t)den);
  if (v < 1 && n > 0) v = 1;
  return v > limit ? limit : (int32_t)v;
}

void Fli_AspectSize(uint16_t width, uint16_t height, uint16_t across, uint16_t down,
                    int32_t limit, int32_t *shownWidth, int32_t *shownHeight) {
  if (across == 0 || down == 0) across = down = 1;
  *shownWidth = width > limit ? limit : width;
  *shownHeight = height > limit ? limit : height;
  if (across > down) *shownWidth = Scaled(width, across, down, limit);
  if (down > across) *shownHeight = Scaled(height, down, across, limit);
}
