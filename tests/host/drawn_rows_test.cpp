// SPDX-License-Identifier: MIT
// StretchDIBits leaves rows alone whose source bytes and colours are those
// it last drew them from. Each change between two paints must still show:
// the pixels equal those of the same paints with the skipping turned off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "dib_surface.h"
#include "fake_backend.h"
#include "host/testing.h"
#include "host/user/state.h"

namespace {

// A 320 x 200 client area, a 100 x 80 surface and the palette it is drawn
// through.
struct World {
  FakeBackend *fake;
  HWND hwnd;
  Surface s;
  HPALETTE pal;
  RECT dest = {0, 0, 100, 80};  // left, top, width, height of the destination

  explicit World(int depth = 8)
      : fake(InstallFake()), hwnd(MakeWindow()), s(100, 80, true, depth), pal(MakePalette(7)) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);  // white
  }
  void Paint(const RECT *area = nullptr) {
    InvalidateRect(hwnd, area, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    SelectPalette(dc, pal, FALSE);
    StretchDIBits(dc, dest.left, dest.top, dest.right, dest.bottom, 0, 0, 100, 80, s.bits.data(),
                  s.Info(), s.Usage(), SRCCOPY);
    EndPaint(hwnd, &ps);
  }
  std::vector<uint32_t> Pixels() const {
    const host::ClientPixels &p = fake->pixels.at(hwnd);
    return {p.pixels, p.pixels + size_t(p.stride) * p.height};
  }
  uint8_t &Byte(int x, int storageRow) { return s.bits[size_t(storageRow) * s.stride + x]; }
};

std::tuple<int, int, int, int> Edges(const RECT &r) { return {r.left, r.top, r.right, r.bottom}; }

struct Change {
  const char *name;
  std::function<void(World &)> between;  // what happens between the two paints
  RECT dest = {0, 0, 100, 80};           // where the picture goes at first
};

TEST(DrawnRows, NoChangeBetweenTwoPaintsLeavesAStaleRow) {
  const Change changes[] = {
      {"one byte of one row", [](World &w) { w.Byte(57, 33) ^= 0xFF; }},
      {"the last byte of the last row", [](World &w) { w.Byte(99, 79) ^= 1; }},
      {"a changed row beside unchanged copies of it",
       [](World &w) { std::memset(&w.Byte(0, 10), 3, 100), w.Byte(5, 10) = 4; }},
      {"the palette", [](World &w) { w.pal = MakePalette(200); }},
      {"one palette entry", [](World &w) {
         PALETTEENTRY e = {1, 2, 3, 0};
         std::vector<uint8_t> mem(8 + 4 * 256);
         auto *lp = reinterpret_cast<LOGPALETTE *>(mem.data());
         lp->palVersion = 0x300, lp->palNumEntries = 256;
         for (int k = 0; k < 256; ++k) lp->palPalEntry[k] = {uint8_t(k), uint8_t(255 - k), 7, 0};
         lp->palPalEntry[w.Byte(40, 40)] = e;
         w.pal = CreatePalette(lp);
       }},
      {"the destination moved by one column", [](World &w) { w.dest.left = 1; }},
      {"stretched to twice the size", [](World &w) { w.dest = {0, 0, 200, 160}; }},
      {"stretched by a non-integer factor", [](World &w) { w.dest = {0, 0, 157, 111}; }},
      {"shrunk to half the size", [](World &w) { w.dest = {0, 0, 50, 40}; }},
      {"the client area resized away and back",
       [](World &w) {
         SetWindowPos(w.hwnd, 0, 0, 0, 100, 100, SWP_NOMOVE);
         SetWindowPos(w.hwnd, 0, 0, 0, 328, 246, SWP_NOMOVE);
       }},
      {"the background painted over the picture", [](World &w) {
         InvalidateRect(w.hwnd, nullptr, FALSE);
         UpdateWindow(w.hwnd);
       }},
      {"the background painted, then only the left half of the picture", [](World &w) {
         InvalidateRect(w.hwnd, nullptr, FALSE);
         UpdateWindow(w.hwnd);
         RECT left = {0, 0, 50, 200};
         w.Paint(&left);
       }},
      {"the surface moved to another block with the same bytes",
       [](World &w) { w.s.bits = std::vector<uint8_t>(w.s.bits), w.Byte(0, 0) ^= 9; }},
      // Part of a row drawn again, at every scale.
      {"bytes inside a row, twice the size", [](World &w) { w.Byte(41, 7) ^= 1, w.Byte(44, 7) ^= 1; },
       {0, 0, 200, 160}},
      {"bytes inside a row, twice the size from an odd column",
       [](World &w) { w.Byte(41, 7) ^= 1, w.Byte(1, 8) ^= 1, w.Byte(2, 8) ^= 1; }, {-3, 1, 200, 160}},
      {"bytes inside a row, grown by a non-integer factor",
       [](World &w) { w.Byte(17, 20) ^= 1, w.Byte(63, 20) ^= 1; }, {-7, 2, 301, 177}},
      {"bytes inside a row, shrunk", [](World &w) { w.Byte(17, 20) ^= 1, w.Byte(18, 21) ^= 1; },
       {5, 5, 37, 29}},
      {"bytes at both ends of a row", [](World &w) { w.Byte(0, 3) ^= 1, w.Byte(99, 3) ^= 1; }},
      // The byte shows in two columns, of which the part draws one.
      {"a byte drawn again for a part from the second of its columns, twice the size",
       [](World &w) {
         w.Byte(20, 79 - 7) ^= 1;
         RECT part = {41, 0, 100, 160};
         w.Paint(&part);
       },
       {0, 0, 200, 160}},
  };
  for (const Change &c : changes) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> shown[2];
    for (bool keep : {false, true}) {
      host::KeepDrawnRows(keep);
      World w;
      w.dest = c.dest;
      w.Paint();
      w.Paint();  // the rows are kept by now
      c.between(w);
      w.Paint();
      shown[keep] = w.Pixels();
    }
    host::KeepDrawnRows(true);
    ASSERT_EQ(shown[0].size(), shown[1].size());
    for (size_t i = 0; i < shown[0].size(); ++i)
      ASSERT_EQ(shown[1][i], shown[0][i]) << "pixel " << i % 320 << "," << i / 320;
  }
}

// True-colour rows are kept and compared by pixel: a change in any byte of
// a pixel draws that pixel's columns again, and no others, at every scale.
TEST(DrawnRows, TrueColourAChangeInAnyByteOfAPixelShowsAndOnlyThatPixelIsHanded) {
  const struct {
    const char *name;
    int column, byte;  // the pixel changed, and which of its bytes
    RECT dest;
    std::tuple<int, int, int, int> handed;  // what the backend is handed
  } changes[] = {
      {"the last byte, actual size", 30, -1, {0, 0, 100, 80}, {30, 12, 31, 13}},
      {"the first byte, actual size", 30, 0, {0, 0, 100, 80}, {30, 12, 31, 13}},
      {"the last byte of the last pixel", 99, -1, {0, 0, 100, 80}, {99, 12, 100, 13}},
      {"the first byte, twice the size", 30, 0, {0, 0, 200, 160}, {60, 24, 62, 26}},
      {"the last byte, moved by 3", 30, -1, {3, 1, 100, 80}, {33, 13, 34, 14}},
      {"the last byte, grown", 30, -1, {0, 0, 301, 177}, {91, 27, 94, 29}},
  };
  for (int depth : {15, 16, 24})
    for (const auto &c : changes) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(depth);
      World w(depth);
      w.dest = c.dest;
      w.Paint();
      w.Paint();
      w.fake->pushed.clear();
      const int bytes = w.s.Bytes();
      w.Byte(bytes * c.column + (c.byte < 0 ? bytes - 1 : c.byte), 79 - 12) ^= 0x21;
      w.Paint();
      ASSERT_EQ(w.fake->pushed.size(), 1u);
      EXPECT_EQ(Edges(w.fake->pushed[0]), c.handed);
      const std::vector<uint32_t> px = w.Pixels();
      const int sw = c.dest.right, sh = c.dest.bottom;
      for (int y = c.dest.top; y < std::min(200, c.dest.top + sh); ++y)
        for (int x = c.dest.left; x < std::min(320, c.dest.left + sw); ++x)
          ASSERT_EQ(px[size_t(y) * 320 + x],
                    w.s.ColourAt((x - c.dest.left) * 100 / sw, 79 - (y - c.dest.top) * 80 / sh))
              << x << "," << y;
    }
}

TEST(DrawnRows, OnlyWhatWasDrawnAgainIsHandedToTheBackend) {
  World w;
  w.Paint();
  w.fake->pushed.clear();
  w.Paint();
  EXPECT_TRUE(w.fake->pushed.empty());  // nothing changed, nothing drawn
  w.Byte(30, 79 - 12) ^= 1;           // row 12 from the top, column 30
  w.Paint();
  ASSERT_EQ(w.fake->pushed.size(), 1u);
  EXPECT_EQ(Edges(w.fake->pushed[0]), std::make_tuple(30, 12, 31, 13));

  w.dest = {0, 0, 200, 160};  // twice the size: the source row is two rows
  w.Paint();
  w.fake->pushed.clear();
  w.Byte(30, 79 - 12) ^= 1;
  RECT area = {0, 0, 320, 200};
  w.Paint(&area);
  ASSERT_EQ(w.fake->pushed.size(), 1u);
  EXPECT_EQ(Edges(w.fake->pushed[0]), std::make_tuple(60, 24, 62, 26));
}

// At actual size a frame's changed part lies a little elsewhere each time:
// a row drawn for one part still holds its other columns, so a later part
// that reaches past the last one draws only what changed.
TEST(DrawnRows, APartReachingPastTheLastOneDrawsOnlyWhatChanged) {
  World w;
  w.Paint();
  w.Paint();
  w.Byte(30, 79 - 12) ^= 1;
  RECT narrow = {20, 0, 60, 80}, wide = {10, 0, 70, 80}, left = {0, 0, 25, 80};
  w.Paint(&narrow);
  w.fake->pushed.clear();
  w.Byte(45, 79 - 12) ^= 1;
  w.Paint(&wide);
  ASSERT_EQ(w.fake->pushed.size(), 1u);
  EXPECT_EQ(Edges(w.fake->pushed[0]), std::make_tuple(45, 12, 46, 13));
  w.fake->pushed.clear();
  w.Paint(&left);  // overlapping on the other side, nothing changed
  EXPECT_TRUE(w.fake->pushed.empty());

  // Rows first drawn for one part: of a part reaching past it on the left,
  // only the columns not drawn yet are.
  World fresh;
  fresh.Paint(&narrow);
  fresh.fake->pushed.clear();
  RECT shifted = {10, 0, 50, 80};
  fresh.Paint(&shifted);
  ASSERT_EQ(fresh.fake->pushed.size(), 1u);
  EXPECT_EQ(Edges(fresh.fake->pushed[0]), std::make_tuple(10, 0, 20, 80));
}

// Parts of every size and place, painted after scattered changes, at
// actual size and moved: the pixels inside each part are the surface's.
TEST(DrawnRows, PartsAnywhereAfterScatteredChangesShowTheSurface) {
  for (RECT dest : {RECT{0, 0, 100, 80}, RECT{13, -5, 100, 80}}) {
    World w;
    w.dest = dest;
    w.Paint();
    uint32_t seed = 12345;
    auto next = [&](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    for (int step = 0; step < 400; ++step) {
      for (int k = next(4); k > 0; --k) w.Byte(next(100), next(80)) = uint8_t(next(256));
      if (step % 50 == 7) std::memset(&w.Byte(0, next(80)), next(256), 100);
      int16_t l = int16_t(next(120)), t = int16_t(next(90));
      RECT part = {l, t, int16_t(l + 1 + next(120)), int16_t(t + 1 + next(90))};
      w.Paint(&part);
      const std::vector<uint32_t> px = w.Pixels();
      for (int y = std::max<int>(part.top, dest.top); y < std::min<int>(part.bottom, dest.top + 80); ++y)
        for (int x = std::max<int>(part.left, dest.left); x < std::min<int>(part.right, dest.left + 100); ++x)
          ASSERT_EQ(px[size_t(y) * 320 + x], Colour(w.Byte(x - dest.left, 79 - (y - dest.top))))
              << "step " << step << ": " << x << "," << y;
    }
  }
}

// Changes far apart are handed on as parts of their own, not as the area
// around them all; many of them in at most kDirtyParts parts that together
// hold every change.
TEST(DrawnRows, ChangesFarApartAreHandedOnInPartsThatHoldThemAll) {
  World w;
  w.Paint();
  w.Paint();
  w.fake->pushed.clear();
  w.Byte(5, 79 - 3) ^= 1;    // (5, 3)
  w.Byte(90, 79 - 70) ^= 1;  // (90, 70)
  w.Paint();
  ASSERT_EQ(w.fake->pushed.size(), 2u);
  EXPECT_EQ(Edges(w.fake->pushed[0]), std::make_tuple(5, 3, 6, 4));
  EXPECT_EQ(Edges(w.fake->pushed[1]), std::make_tuple(90, 70, 91, 71));

  w.fake->pushed.clear();
  std::vector<std::pair<int, int>> changed;
  for (int y = 0; y < 80; y += 2) changed.push_back({(y * 37) % 100, y}), w.Byte((y * 37) % 100, 79 - y) ^= 1;
  w.Paint();
  EXPECT_LE(w.fake->pushed.size(), host::detail::kDirtyParts);
  for (auto [x, y] : changed) {
    bool held = false;
    for (const RECT &r : w.fake->pushed) held |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    EXPECT_TRUE(held) << x << "," << y;
  }
}

// A row that changes all over on every paint is drawn without being kept
// for a while, then kept again once it holds still; a row changing in one
// byte on every paint stays kept. Both are right after every paint.
TEST(DrawnRows, ARowChangingOnEveryPaintAndThenSettlingIsAlwaysRight) {
  World w;
  for (int paint = 0; paint < 200; ++paint) {
    // Two values in turn over the whole row, then a change now and then.
    if (paint < 45) std::memset(&w.Byte(0, 50), paint % 2 ? 0x11 : 0x22, 100);
    else if (paint % 7 == 0) w.Byte(paint % 100, 50) = uint8_t(paint * 31);
    w.Byte(70, 20) = uint8_t(paint);
    // Clipped paints too: a row kept for fewer columns is not enough.
    RECT half = {0, 0, 50, 200};
    w.Paint(paint % 3 == 0 ? &half : nullptr);
    if (paint % 3 == 0) w.Paint();
    const std::vector<uint32_t> px = w.Pixels();
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x)
        ASSERT_EQ(px[size_t(y) * 320 + x], Colour(w.Byte(x, 79 - y))) << paint << ": " << x << "," << y;
  }
  // Kept again by now: a paint with nothing changed hands nothing on.
  w.fake->pushed.clear();
  w.Paint();
  EXPECT_TRUE(w.fake->pushed.empty());
}

}  // namespace
