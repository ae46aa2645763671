// SPDX-License-Identifier: MIT
// The frame surface of each depth: its size, which pictures still get one
// (a picture that fits at 8 bits may pass the memory limit at 24), how it
// is painted, and the masks of 5-6-5 kept when it is cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/kavrel.h"
#include "flic/format.h"

namespace {

Fli_head Head(uint16_t type, uint16_t depth, uint16_t width, uint16_t height) {
  Fli_head h{};
  h.type = type;
  h.bits_a_pixel = depth;
  h.width = width;
  h.height = height;
  return h;
}

TEST(SurfaceDepth, HeaderSizeAndFitFollowTheFilesDepth) {
  const struct {
    const char *name;
    Fli_head head;
    WORD bitCount;
    DWORD compression, colours, size;
    bool fits;
  } cases[] = {
      {"FLI", Head(FLI_TYPE, 8, 100, 80), 8, BI_RGB, 256, 1064 + 104 * 80, true},
      {"FLC of depth 16: 5-5-5", Head(FLC_TYPE, 16, 100, 80), 16, BI_RGB, 0, 1064 + 208 * 80, true},
      {"hi-colour 15", Head(FLC_HICOLOR_TYPE, 15, 101, 3), 16, BI_RGB, 0, 1064 + 208 * 3, true},
      {"hi-colour 16: 5-6-5", Head(FLC_HICOLOR_TYPE, 16, 7, 2), 16, BI_BITFIELDS, 0, 1064 + 16 * 2, true},
      {"hi-colour 24", Head(FLC_HICOLOR_TYPE, 24, 9, 5), 24, BI_RGB, 0, 1064 + 48 * 5, true},
      {"hi-colour of depth 0: 8-bit", Head(FLC_HICOLOR_TYPE, 0, 8, 1), 8, BI_RGB, 256, 1064 + 8, true},
      {"the game's 5-5-5", Head(FLC_HI15_TYPE, 16, 16, 1), 16, BI_RGB, 0, 1064 + 32, true},
      // 30,000 x 1,000 takes 30 MB at 8 bits and 90 MB at 24: past GlobalAlloc's limit.
      {"large at 8 bits", Head(FLC_HICOLOR_TYPE, 8, 30000, 1000), 8, BI_RGB, 256, 1064 + 30000000, true},
      {"large at 24 bits", Head(FLC_HICOLOR_TYPE, 24, 30000, 1000), 24, BI_RGB, 0, 1064 + 90000000, false},
      {"largest at 24 bits", Head(FLC_HICOLOR_TYPE, 24, 32760, 32000), 24, BI_RGB, 0,
       1064u + 32760u * 3u * 32000u, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SurfaceSize(&c.head), c.size);
    EXPECT_EQ(bool(PictureFits(&c.head)), c.fits);
    std::vector<BYTE> block(1064 + 64);
    Fli_surface_header(block.data(), 8, 1, SurfaceDepth(&c.head));
    const auto *bi = reinterpret_cast<const BITMAPINFOHEADER *>(block.data());
    EXPECT_EQ(bi->biBitCount, c.bitCount);
    EXPECT_EQ(bi->biCompression, c.compression);
    EXPECT_EQ(bi->biClrUsed, c.colours);
    EXPECT_EQ(SurfaceColours(reinterpret_cast<const BITMAPINFO *>(bi)),
              c.bitCount == 8 ? UINT(DIB_PAL_COLORS) : UINT(DIB_RGB_COLORS));
  }
}

// Clearing for a return to the first frame empties the pixels and an 8-bit
// colour table, and leaves the masks of 5-6-5 where StretchDIBits reads them.
TEST(SurfaceDepth, ClearKeepsTheMasks) {
  for (int depth : {8, 15, 16, 24}) {
    SCOPED_TRACE(depth);
    std::vector<BYTE> block(1064 + 48, 0xEE);
    Fli_surface_header(block.data(), 2, 48 / (8 * Fli_depth_bytes(depth)), depth);
    dwOffBits = 1064;
    SurfaceClear(block.data());
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    if (depth == 16) {
      EXPECT_EQ(std::memcmp(&block[40], masks, 12), 0);
    }
    for (size_t i = depth == 8 ? 40 : 1064; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;
  }
}

}  // namespace
