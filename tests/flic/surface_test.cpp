// SPDX-License-Identifier: MIT
// eight(), pixel addressing, the dirty rectangle and clipping of the writers.
#include <gtest/gtest.h>

#include "testutil.h"

using flictest::Dirty;
using flictest::Rect;
using flictest::Surface;

// These tests run the pixel writers against a fresh Surface and check three things: which bytes of
// the bottom-up 8-bit rows changed, how the global dirty rectangle (Xmin, Ymin, Xmax, Ymax) moved,
// and whether the header and guard bytes survived. The rectangle outlives each Surface, so a test
// that compares it sets it first. Row stride comes from eight(), whose 16-bit result wraps: 321
// gives 328, but 65529 gives 0.
TEST(Eight, RoundsUpToMultipleOfEight) {
  struct Case {
    uint16_t in, out;
  } cases[] = {{320, 320}, {321, 328}, {1, 8}, {0, 0}, {7, 8}, {8, 8}, {65528, 65528}, {65529, 0}};
  for (auto c : cases) EXPECT_EQ(eight(c.in), c.out) << c.in;
}

// The expected offset is 1064 + (h - 1 - y) * eight(w) + x. For width 321, height 10 and pixel (0,
// 1) that is 1064 + 8 * 328 = 3688, which a stride of 321 would miss.
TEST(PixelWriters, AddressRowsBottomUp) {
  struct Case {
    uint16_t w, h;
    int16_t x, y;
    size_t offset;
  } cases[] = {
      {320, 200, 0, 0, 64744},  {320, 200, 319, 199, 1383}, {321, 10, 0, 1, 3688},
      {640, 480, 0, 0, 1064 + 479u * 640}, {640, 480, 639, 0, 1064 + 479u * 640 + 639},
  };
  for (auto c : cases) {
    Surface s(c.w, c.h);
    PutPixel(c.x, c.y, 0x5A, s.bi());
    EXPECT_EQ(s.bi()[c.offset], 0x5A) << c.w << "x" << c.h << " (" << c.x << "," << c.y << ")";
    EXPECT_TRUE(s.Intact());
  }
}

TEST(PixelWriters, WidenDirtyRectangle) {
  Surface s(320, 200);
  s.ResetDirty();
  // The reset rectangle is inverted, minimums at the far edges and maximums at 0, so the first
  // pixel written sets all four sides.
  EXPECT_EQ(Dirty(), (Rect{319, 199, 0, 0}));
  BYTE src[4] = {};
  PutPixel(5, 7, 1, s.bi());
  EXPECT_EQ(Dirty(), (Rect{5, 7, 5, 7}));
  RepPixel(2, 9, 1, 4, s.bi());
  EXPECT_EQ(Dirty(), (Rect{2, 7, 5, 9}));
  Put_W_Pixels(10, 8, src, 2, s.bi());  // 4 columns: 10..13
  EXPECT_EQ(Dirty(), (Rect{2, 7, 13, 9}));
  Rep_W_Pixel(1, 3, 0x0201, 3, s.bi());  // 6 columns: 1..6
  EXPECT_EQ(Dirty(), (Rect{1, 3, 13, 9}));
}

// The right edge is x + count - 1, so a zero count at column 40 gives Xmax 39, one less than Xmin,
// while no pixel changes.
TEST(PixelWriters, CountZeroStillWidens) {
  BYTE src[1] = {9};
  struct Case {
    const char *name;
    void (*call)(BYTE *src, BYTE *bi);
  } cases[] = {
      {"PutPixels", [](BYTE *p, BYTE *bi) { PutPixels(40, 3, p, 0, bi); }},
      {"RepPixel", [](BYTE *, BYTE *bi) { RepPixel(40, 3, 9, 0, bi); }},
      {"Put_W_Pixels", [](BYTE *p, BYTE *bi) { Put_W_Pixels(40, 3, p, 0, bi); }},
      {"Rep_W_Pixel", [](BYTE *, BYTE *bi) { Rep_W_Pixel(40, 3, 0x0909, 0, bi); }},
  };
  for (auto c : cases) {
    Surface s(320, 200);
    Xmin = 100, Xmax = 0, Ymin = 100, Ymax = 0;
    c.call(src, s.bi());
    EXPECT_EQ(Dirty(), (Rect{40, 3, 39, 3})) << c.name;
    EXPECT_EQ(s.px(40, 3), 0) << c.name;
    EXPECT_EQ(s.px(39, 3), 0) << c.name;
  }
}

TEST(PixelWriters, TouchOnlyTheirRun) {
  Surface s(32, 8, 0xEE);
  BYTE src[6] = {1, 2, 3, 4, 5, 6};
  PutPixels(10, 4, src, 3, s.bi());
  Put_W_Pixels(20, 4, src, 2, s.bi());
  Rep_W_Pixel(10, 5, 0x0201, 3, s.bi());
  RepPixel(3, 3, 7, 2, s.bi());
  std::vector<BYTE> row3(32, 0xEE), row4(32, 0xEE), row5(32, 0xEE);
  row3[3] = row3[4] = 7;
  for (int i = 0; i < 3; ++i) row4[10 + i] = src[i];
  for (int i = 0; i < 4; ++i) row4[20 + i] = src[i];
  // The low byte of the pair 0x0201 lands first, so even offsets hold 1 and odd ones 2.
  for (int i = 0; i < 6; ++i) row5[10 + i] = (i % 2) ? 2 : 1;
  EXPECT_EQ(s.Row(3), row3);
  EXPECT_EQ(s.Row(4), row4);
  EXPECT_EQ(s.Row(5), row5);
  EXPECT_EQ(s.Row(2), std::vector<BYTE>(32, 0xEE));
  EXPECT_EQ(s.Row(6), std::vector<BYTE>(32, 0xEE));
  EXPECT_TRUE(s.Intact());
}

// Runs that leave the surface are clipped to it; the dirty rectangle is
// widened with the unclipped values, in 16-bit arithmetic.
TEST(PixelWriters, ClipToSurface) {
  BYTE src[300];
  // Neighbouring source bytes differ, so a writer that clips on the left without skipping source
  // bytes is caught: from x = -3, column 0 must show src[3], which is 4.
  for (int i = 0; i < 300; ++i) src[i] = static_cast<BYTE>(i + 1);
  struct Case {
    const char *name;
    int16_t x, y, rep;
    int kind;  // 0 PutPixels, 1 RepPixel, 2 Put_W_Pixels, 3 Rep_W_Pixel, 4 PutPixel
    int first, last;  // columns written on row y (last < first: none)
    int16_t xmax;
  } cases[] = {
      {"right edge", 14, 2, 5, 0, 14, 15, 18},
      {"left edge", -3, 2, 5, 0, 0, 1, 1},
      {"row below", 0, 8, 4, 1, 0, -1, 3},
      {"negative row", 0, -1, 4, 1, 0, -1, 3},
      {"far left", -300, 2, 100, 1, 0, -1, -201},
      {"negative count", 4, 2, -3, 1, 0, -1, 0},
      {"pairs right", 13, 2, 3, 2, 13, 15, 18},
      {"pairs left odd", -1, 2, 2, 3, 0, 2, 2},
      {"single pixel past", 16, 2, 1, 4, 0, -1, 16},
      {"16-bit wrap", 32767, 2, 2, 0, 0, -1, -32768},
  };
  for (auto c : cases) {
    Surface s(16, 8, 0xEE);
    // Xmax starts at the lowest value so that negative right edges show: -300 + 100 - 1 = -201,
    // and 32767 + 2 - 1 wraps to -32768.
    Xmin = 100, Xmax = INT16_MIN, Ymin = 100, Ymax = -100;
    switch (c.kind) {
      case 0: PutPixels(c.x, c.y, src, c.rep, s.bi()); break;
      case 1: RepPixel(c.x, c.y, 7, c.rep, s.bi()); break;
      case 2: Put_W_Pixels(c.x, c.y, src, c.rep, s.bi()); break;
      case 3: Rep_W_Pixel(c.x, c.y, 0x0201, c.rep, s.bi()); break;
      case 4: PutPixel(c.x, c.y, 7, s.bi()); break;
    }
    EXPECT_TRUE(s.Intact()) << c.name;
    EXPECT_EQ(Xmin, std::min<int16_t>(100, c.x)) << c.name;
    EXPECT_EQ(Xmax, c.xmax) << c.name;
    EXPECT_EQ(Ymin, c.y) << c.name;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        bool written = y == c.y && x >= c.first && x <= c.last;
        BYTE want = 0xEE;
        if (written) {
          // The index counts from the unclipped start, so a pair run from x = -1 shows its high
          // byte, 2, in column 0.
          int i = x - c.x;
          want = c.kind == 1 || c.kind == 4 ? 7 : c.kind == 3 ? (i % 2 ? 2 : 1) : src[i];
        }
        ASSERT_EQ(s.px(x, y), want) << c.name << " at " << x << "," << y;
      }
  }
}

TEST(Hmemset, FillsExactlyNBytes) {
  BYTE buf[70000];
  // 65536 would become 0 in a 16-bit count, and 69999 leaves one byte to reveal an overrun.
  for (int32_t n : {0, 1, 65536, 69999}) {
    std::memset(buf, 1, sizeof buf);
    hmemset(buf, 0x1FF, n);  // the low 8 bits
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof buf); ++i) ASSERT_EQ(buf[i], i < n ? 0xFF : 1) << n;
  }
}
