// SPDX-License-Identifier: MIT
// The fast row loops of StretchDIBits and the clipping they rely on: every
// kernel against the plain lookup or the widening of true-colour channels,
// and StretchDIBits against a per-pixel model over odd widths, clipped
// starts, growing and shrinking by non-integer factors and one-pixel
// rectangles, at every depth.
#include <gtest/gtest.h>

#include <cstring>

#include "dib_surface.h"
#include "fake_backend.h"
#include "host/gdi/rows.h"

namespace {

using host::detail::AllHiColourKernels;
using host::detail::AllRowKernels;
using host::detail::ColourTable;
using host::detail::HiColourKernels;
using host::detail::RowKernels;

// Checks the row kernels one by one and then StretchDIBits as a whole. Kernel output is compared
// with a plain lookup, a repeat or TrueColour, in buffers with a guard value on both sides to
// catch writes outside the row. StretchDIBits paints into a fake window, and every client pixel is
// compared with Model, which works out the expected colour from the call's arguments alone.
// Looping over AllRowKernels and AllHiColourKernels holds each variant to the same result.
constexpr uint32_t kGuard = 0xDEADBEEF;

// Every value, every byte of the colours, lengths over two steps of the
// widest loop (64 values).
TEST(RowKernels, TranslateEveryLengthAndOffsetWithoutTouchingNeighbours) {
  ColourTable table;
  uint32_t *const lut = table.rgb;
  // The three terms fill separate bytes without carrying, so a mixed-up channel shows. Entry 1 is
  // 0x0A01FEFE: 1 * 7 + 3 on top, then 1, then 254 twice.
  for (int i = 0; i < 256; ++i) lut[i] = 0x10000u * i + 0x101u * (255 - i) + (uint32_t(i * 7 + 3) << 24);
  // lut points into table, so Split is called once all entries are in place.
  table.Split();
  std::vector<uint8_t> src(256 + 140);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i < 256 ? i * 37 + 11 : i * 13);
  for (const RowKernels &k : AllRowKernels())
    for (int off = 0; off < 8; ++off)
      for (int n = 0; n <= 140; ++n) {
        // One guard before and one after the row. With n = 0 the two are neighbours and both must
        // survive.
        std::vector<uint32_t> dst(size_t(n) + 2, kGuard);
        k.translate(src.data() + off, dst.data() + 1, n, table);
        EXPECT_EQ(dst.front(), kGuard);
        EXPECT_EQ(dst.back(), kGuard) << "n " << n;
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(dst[size_t(i) + 1], lut[src[size_t(off + i)]]) << off << " " << n << " " << i;
      }
}

TEST(RowKernels, TwiceWritesEachPixelTwiceAndNoMore) {
  std::vector<uint32_t> src(40);
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i * 0x010203 + 1);
  for (const RowKernels &k : AllRowKernels())
    for (int n = 0; n <= 40; ++n) {
      // n source pixels become 2n, plus the two guards. Output pixels 2j and 2j + 1 both come from
      // source pixel j.
      std::vector<uint32_t> dst(2 * size_t(n) + 2, kGuard);
      k.twice(src.data(), dst.data() + 1, n);
      EXPECT_EQ(dst.front(), kGuard);
      EXPECT_EQ(dst.back(), kGuard) << "n " << n;
      for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(dst[size_t(i) + 1], src[size_t(i / 2)]) << n;
    }
}

// Every 16-bit value and a run of 24-bit ones, at every length over the
// widest step (eight pixels) from odd starts, against the channels widened
// one by one; the extremes of each channel spelled out.
TEST(RowKernels, TrueColourEveryValueLengthAndOffsetWithoutTouchingNeighbours) {
  // A narrow channel is widened by repeating its top bits below it, so full stays full. In 16
  // bits, green 32 becomes 32 * 4 + 32 / 16 = 130, or 0x82, and green 1 becomes 4. In 15 bits the
  // top bit is ignored, so 0x8000 is black.
  const struct {
    int depth;
    uint8_t lo, mid, hi;  // the bytes of one pixel, lowest first
    uint32_t colour;
  } anchors[] = {
      {15, 0xFF, 0x7F, 0, 0xFFFFFF}, {15, 0x00, 0x80, 0, 0x000000}, {15, 0x00, 0x7C, 0, 0xFF0000},
      {15, 0xE0, 0x03, 0, 0x00FF00}, {15, 0x21, 0x04, 0, 0x080808}, {16, 0xFF, 0xFF, 0, 0xFFFFFF},
      {16, 0xE0, 0x07, 0, 0x00FF00}, {16, 0x20, 0x00, 0, 0x000400}, {16, 0x00, 0x04, 0, 0x008200},
      {16, 0x1F, 0xF8, 0, 0xFF00FF}, {24, 0x01, 0x02, 0x03, 0x030201}, {24, 0xFF, 0, 0x80, 0x8000FF},
  };
  // The order must match the index into k.translate: 0 for 15 bits, 1 for 16 and 2 for 24.
  const int layouts[] = {15, 16, 24};
  for (const HiColourKernels &k : AllHiColourKernels()) {
    for (const auto &a : anchors) {
      const uint8_t px[3] = {a.lo, a.mid, a.hi};
      uint32_t out = kGuard;
      k.translate[a.depth == 15 ? 0 : a.depth == 16 ? 1 : 2](px, &out, 1);
      EXPECT_EQ(out, a.colour) << a.depth << " " << int(a.lo) << " " << int(a.mid);
    }
    for (int l = 0; l < 3; ++l) {
      const int depth = layouts[l], bytes = depth == 24 ? 3 : 2;
      std::vector<uint8_t> all(2 * 65536 + 64);
      // Pixel j of the first 65536 holds the value j; the rest are filler.
      for (size_t i = 0; i < all.size(); ++i)
        all[i] = uint8_t(i < 2 * 65536 ? (i >> 1) >> (8 * (i & 1)) : i * 29);
      std::vector<uint32_t> dst(65536 + 2, kGuard);
      // 65536 pixels at two bytes each, but 43690 at three, where the division drops the
      // incomplete last pixel. The guard after the row is therefore looked up at n + 1 and not at
      // the end of dst.
      const int n = 2 * 65536 / bytes;
      k.translate[l](all.data(), dst.data() + 1, n);
      EXPECT_EQ(dst[size_t(n) + 1], kGuard);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(dst[size_t(i) + 1], TrueColour(depth, &all[size_t(bytes * i)])) << depth << " " << i;
      for (int off = 0; off < 4; ++off)
        for (int m = 0; m <= 40; ++m) {
          std::vector<uint32_t> row(size_t(m) + 2, kGuard);
          // Offsets 1 and 3 start a row at an odd address, which two-byte pixels would not
          // normally have.
          k.translate[l](all.data() + 1000 + off, row.data() + 1, m);
          EXPECT_EQ(row.front(), kGuard);
          EXPECT_EQ(row.back(), kGuard) << "n " << m;
          for (int i = 0; i < m; ++i)
            ASSERT_EQ(row[size_t(i) + 1], TrueColour(depth, &all[size_t(1000 + off + bytes * i)]))
                << depth << " " << off << " " << m << " " << i;
        }
    }
  }
}

struct Case {
  const char *name;
  int bw, bh;
  bool bottomUp;
  RECT area;  // the paint area
  // ySrc counts from the bottom row of the picture, whichever way its rows are stored, as Model
  // shows. Destinations and sources may start at negative positions.
  int16_t xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight;
};

// What StretchDIBits must leave at (x, y): the nearest source pixel where it
// draws, the white background elsewhere.
uint32_t Model(const Case &c, const Surface &s, int x, int y) {
  // Right and bottom edges are exclusive, so the area {50, 40, 51, 41} is a single pixel.
  if (x < c.area.left || x >= c.area.right || y < c.area.top || y >= c.area.bottom) return 0xFFFFFF;
  if (x < c.xDest || x >= c.xDest + c.destWidth || y < c.yDest || y >= c.yDest + c.destHeight)
    return 0xFFFFFF;
  // Integer division picks the nearest pixel at or before the exact position. Growing 37 columns
  // to 301, the last one gives 300 * 37 / 301 = 36. The range check above keeps x - xDest from
  // being negative, which would round the other way.
  int sx = c.xSrc + (x - c.xDest) * c.srcWidth / c.destWidth;
  // The top destination row takes the highest source row: with 23 rows grown to 177, offset 0
  // gives 22 and offset 176 gives 22 - 22 = 0.
  int fromBottom = c.ySrc + c.srcHeight - 1 - (y - c.yDest) * c.srcHeight / c.destHeight;
  // Parts of the source rectangle outside the picture draw nothing. With xSrc = -5 and no scaling,
  // the first five destination columns stay white.
  if (sx < 0 || sx >= s.bw || fromBottom < 0 || fromBottom >= s.bh) return 0xFFFFFF;
  // Turns the picture row into a storage row. In a top-down picture of 30 rows the bottom one is
  // row 29; in a bottom-up picture it is row 0.
  int row = s.bottomUp ? fromBottom : s.bh - 1 - fromBottom;
  return s.ColourAt(sx, row);
}

TEST(StretchFast, MatchesThePerPixelModel) {
  // The cases vary one difficulty at a time. In the doubled 33-column picture, for example, the
  // paint area ends at column 65 of 66, so the last source pixel may be written once and not
  // twice.
  const Case cases[] = {
      {"odd width, actual size", 37, 23, true, {0, 0, 320, 200}, 3, 2, 37, 23, 0, 0, 37, 23},
      {"clipped start at odd column", 100, 80, true, {13, 5, 71, 44}, 0, 0, 100, 80, 0, 0, 100, 80},
      {"destination left of the client", 100, 80, true, {0, 0, 320, 200}, -9, -3, 100, 80, 0, 0,
       100, 80},
      {"source partly outside", 50, 40, true, {0, 0, 320, 200}, 0, 0, 60, 50, -5, -4, 60, 50},
      {"top-down rows", 41, 30, false, {0, 0, 320, 200}, 1, 1, 41, 30, 0, 0, 41, 30},
      {"twice, paint area from an odd column", 104, 80, true, {7, 3, 190, 151}, 0, 0, 208, 160,
       0, 0, 104, 80},
      {"twice, odd width ending mid-pair", 33, 21, true, {0, 0, 65, 200}, 0, 0, 66, 42, 0, 0, 33,
       21},
      {"grow by a non-integer factor", 37, 23, true, {0, 0, 320, 200}, 2, 1, 301, 177, 0, 0, 37,
       23},
      {"grow, clipped on both sides", 64, 48, true, {11, 9, 250, 130}, -20, -6, 300, 170, 0, 0,
       64, 48},
      {"stretched source past every edge", 50, 40, true, {0, 0, 320, 200}, 0, 0, 150, 130, -10,
       -10, 70, 55},
      {"shrink by a non-integer factor", 320, 200, true, {0, 0, 320, 200}, 5, 5, 97, 61, 0, 0,
       320, 200},
      {"taller only: repeated rows", 100, 40, true, {0, 0, 320, 200}, 0, 0, 100, 190, 0, 0, 100,
       40},
      {"one pixel from one pixel", 20, 20, true, {0, 0, 320, 200}, 4, 4, 1, 1, 7, 3, 1, 1},
      {"one pixel stretched", 20, 20, true, {0, 0, 320, 200}, 10, 10, 57, 33, 9, 2, 1, 1},
      {"a one-pixel paint area", 100, 80, true, {50, 40, 51, 41}, 0, 0, 250, 190, 0, 0, 100, 80},
  };
  for (int depth : {8, 15, 16, 24}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(depth);
      FakeBackend *fake = InstallFake();
      HWND hwnd = MakeWindow();
      ShowWindow(hwnd, SW_SHOWNORMAL);
      // This first paint must come before the area is invalidated below, as that is done without
      // erasing and relies on the white already being there.
      UpdateWindow(hwnd);  // white
      HPALETTE pal = MakePalette(7);
      Surface s(c.bw, c.bh, c.bottomUp, depth);
      // Limits painting to the case's area, so the DC from BeginPaint is clipped to it.
      InvalidateRect(hwnd, &c.area, FALSE);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      SelectPalette(dc, pal, FALSE);
      // The return value is the full source height, even where clipping or a source outside the
      // picture leaves fewer rows drawn.
      EXPECT_EQ(StretchDIBits(dc, c.xDest, c.yDest, c.destWidth, c.destHeight, c.xSrc, c.ySrc,
                              c.srcWidth, c.srcHeight, s.bits.data(), s.Info(), s.Usage(), SRCCOPY),
                c.srcHeight);
      EndPaint(hwnd, &ps);
      const host::ClientPixels &p = fake->pixels.at(hwnd);
      // The loop covers the whole client area and not just the paint area, so drawing outside the
      // clip is caught too. Rows are p.stride apart, which need not equal the width.
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
          ASSERT_EQ(p.pixels[size_t(y) * p.stride + x], Model(c, s, x, y)) << x << "," << y;
    }
  }
}

}  // namespace
