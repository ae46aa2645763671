// SPDX-License-Identifier: MIT
// The shape of a picture's pixels on the display its file was made for, for
// showing the picture as it was meant to look (the player's Correct aspect,
// the thumbnailer).
#pragma once
#include <cstdint>

#include "flic/decode/fli.h"

// One pixel's width and height in the same unit. An FLC header's aspectx and
// aspecty, where both are set, give how many pixels across span the length
// of how many down (320 x 200 files say 6:5), so a pixel is aspecty wide and
// aspectx high. Otherwise a 320 x 200 picture has the pixels of the VGA mode
// such files were made for on 4:3 screens, 5 wide and 6 high, and any other
// picture square pixels (1:1).
void Fli_PixelAspect(const Fli_head *head, uint16_t *across, uint16_t *down);

// The picture's width and height with its pixels shown in that shape: the
// side whose pixels are the longer one grows, rounded to the nearest pixel;
// the other stays. Each result is at most limit.
void Fli_AspectSize(uint16_t width, uint16_t height, uint16_t across, uint16_t down,
                    int32_t limit, int32_t *shownWidth, int32_t *shownHeight);
