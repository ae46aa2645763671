// SPDX-License-Identifier: MIT
// The pixel shape of a file's display, and the picture size it gives.
#include <gtest/gtest.h>

#include "flic/decode/aspect.h"

TEST(PixelAspect, HeaderFieldsThenVgaThenSquare) {
  const struct {
    uint16_t type, width, height, aspectx, aspecty;
    uint16_t across, down;
  } cases[] = {
      {FLC_TYPE, 320, 200, 6, 5, 5, 6},    // as 320 x 200 FLC files say it
      {FLC_TYPE, 640, 480, 1, 1, 1, 1},
      {FLC_TYPE, 640, 400, 3, 4, 4, 3},    // fields win over the picture size
      {FLC_TYPE, 320, 200, 0, 5, 5, 6},    // one field unset: the VGA rule
      {FLC_TYPE, 320, 200, 6, 0, 5, 6},
      {FLI_TYPE, 320, 200, 1, 1, 5, 6},    // an FLI header has no such fields
      {FLI_TYPE, 320, 240, 0, 0, 1, 1},
      {FLC_TYPE, 640, 480, 0, 0, 1, 1},
      {FLI_TYPE, 200, 320, 0, 0, 1, 1},
      {FLC_HICOLOR_TYPE, 640, 400, 3, 4, 4, 3},  // hi-colour files have the FLC header
      {FLC_HI15_TYPE, 640, 400, 3, 4, 4, 3},
      {FLC_HICOLOR_TYPE, 320, 200, 0, 0, 5, 6},
  };
  for (const auto &c : cases) {
    Fli_head h = {};
    h.type = c.type, h.width = c.width, h.height = c.height;
    h.aspectx = c.aspectx, h.aspecty = c.aspecty;
    uint16_t across = 0, down = 0;
    Fli_PixelAspect(&h, &across, &down);
    EXPECT_EQ(across, c.across) << c.width << "x" << c.height << " " << c.aspectx << ":" << c.aspecty;
    EXPECT_EQ(down, c.down) << c.width << "x" << c.height << " " << c.aspectx << ":" << c.aspecty;
  }
}

TEST(PixelAspect, SizeGrowsTheLongSideAndStaysInLimit) {
  const struct {
    uint16_t width, height, across, down;
    int32_t limit, shownWidth, shownHeight;
  } cases[] = {
      {320, 200, 5, 6, 32767, 320, 240},
      {320, 200, 1, 1, 32767, 320, 200},
      {640, 400, 4, 3, 32767, 853, 400},      // 853.33 rounds down
      {100, 3, 2, 3, 32767, 100, 5},          // 4.5 rounds up
      {320, 200, 1, 65535, 32767, 320, 32767},  // a wild header stays in limit
      {65535, 10, 1, 1, 32767, 32767, 10},
      {0, 0, 5, 6, 32767, 0, 0},
      {7, 1, 1, 0, 32767, 7, 1},              // a zero side of the shape: square
  };
  for (const auto &c : cases) {
    int32_t w = -1, h = -1;
    Fli_AspectSize(c.width, c.height, c.across, c.down, c.limit, &w, &h);
    EXPECT_EQ(w, c.shownWidth) << c.width << "x" << c.height << " " << c.across << ":" << c.down;
    EXPECT_EQ(h, c.shownHeight) << c.width << "x" << c.height << " " << c.across << ":" << c.down;
  }
}
