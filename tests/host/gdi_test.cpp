// SPDX-License-Identifier: MIT
// StretchDIBits into the client pixels, and palettes.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_backend.h"

namespace {

// An 8-bit bottom-up DIB of width x height (stride rounded up to 4 bytes)
// whose top-down pixel (x, y) is Value(x, y), with a DIB_PAL_COLORS table
// mapping value i to palette index 255 - i.
struct Dib {
  std::vector<uint8_t> header;  // BITMAPINFOHEADER + 256 WORDs (or RGBQUADs)
  std::vector<uint8_t> bits;
  int width, height, stride;
  // Wraps modulo 256: Value(319, 199) is 717 - 512 = 205. Neighbours differ by 1 across and 2
  // down, so a picture shifted by one column or row fails the comparisons.
  static uint8_t Value(int x, int y) { return uint8_t(x + 2 * y); }
  // The stride rounds up to a multiple of 4, so width 101 gives 104 while 100 stays 100.
  Dib(int w, int h, bool rgbTable = false) : width(w), height(h), stride((w + 3) & ~3) {
    BITMAPINFOHEADER bi = {40, w, h, 1, 8, BI_RGB, DWORD(stride * h), 1, 1, 256, 256};
    header.resize(40 + 256 * (rgbTable ? 4 : 2));
    std::memcpy(header.data(), &bi, 40);
    for (int i = 0; i < 256; ++i) {
      if (rgbTable) {
        uint8_t q[4] = {uint8_t(i), 0, uint8_t(255 - i), 0};  // blue, green, red
        std::memcpy(&header[40 + 4 * i], q, 4);
      } else {
        // The reversed index makes a draw that skips the table visible: value 10 must come out as
        // palette entry 245, not 10.
        uint16_t idx = uint16_t(255 - i);
        std::memcpy(&header[40 + 2 * i], &idx, 2);
      }
    }
    bits.assign(size_t(stride) * h, 0);
    // Picture row y goes to storage row h - 1 - y, matching the positive height in the header. The
    // inner loop runs to the stride, so padding columns also hold Value(x, y) and can be told from
    // background if they are drawn.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < stride; ++x) bits[size_t(h - 1 - y) * stride + x] = Value(x, y);
  }
  const BITMAPINFO *Info() const { return reinterpret_cast<const BITMAPINFO *>(header.data()); }
};

// Packs a colour as 0xRRGGBB, the form client pixels are compared in. It must stay in step with
// the entries of MakeTestPalette: k = 245 gives 0xF50A07.
uint32_t PalColour(int k) { return uint32_t(k) << 16 | uint32_t(255 - k) << 8 | 7u; }

HPALETTE MakeTestPalette() {
  std::vector<uint8_t> mem(8 + 4 * 256);
  auto *lp = reinterpret_cast<LOGPALETTE *>(mem.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int k = 0; k < 256; ++k) lp->palPalEntry[k] = {uint8_t(k), uint8_t(255 - k), 7, 0};
  return CreatePalette(lp);
}

// The colour the DIB_PAL_COLORS table and the palette give pixel value v.
uint32_t Expected(int x, int y) { return PalColour(255 - Dib::Value(x, y)); }

class Gdi : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = InstallFake();
    hwnd = MakeWindow();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);  // white background
    pal = MakeTestPalette();
  }
  // StretchDIBits of d's source (sx, sy, sw, sh) to (x, y, w, h), painted
  // with the test palette and the update area `area` (nullptr: the whole
  // client area).
  void Stretch(const Dib &d, const RECT *area, int16_t x, int16_t y, int16_t w, int16_t h,
               int16_t sx, int16_t sy, int16_t sw, int16_t sh, UINT colours = DIB_PAL_COLORS) {
    InvalidateRect(hwnd, area, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, d.bits.data(), d.Info(), colours, SRCCOPY);
    SelectPalette(dc, old, FALSE);
    EndPaint(hwnd, &ps);
  }
  uint32_t Px(int x, int y) {
    const host::ClientPixels &p = fake->pixels.at(hwnd);
    return p.pixels[size_t(y) * p.stride + x];
  }
  FakeBackend *fake;
  HWND hwnd;
  HPALETTE pal;
};

TEST_F(Gdi, ActualSizeMapsThroughThePaletteRowsBottomUp) {
  Dib d(104, 80);  // a 100 x 80 animation's surface: biWidth is the stride 104
  Stretch(d, nullptr, 0, 0, 100, 80, 0, 0, 100, 80);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(Px(x, y), Expected(x, y)) << x << "," << y;
  for (int x = 100; x < 104; ++x) EXPECT_EQ(Px(x, 0), 0xFFFFFFu);  // the padding stays out
  EXPECT_EQ(Px(0, 80), 0xFFFFFFu);
}

TEST_F(Gdi, PartialRectangleWithSourceYFromTheBottom) {
  Dib d(320, 200);
  RECT area = {10, 20, 31, 41};
  // The block at (10, 20), 21 x 21: source y = 200 - 1 - 40.
  Stretch(d, &area, 10, 20, 21, 21, 10, 159, 21, 21);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool in = x >= 10 && x <= 30 && y >= 20 && y <= 40;
      ASSERT_EQ(Px(x, y), in ? Expected(x, y) : 0xFFFFFFu) << x << "," << y;
    }
}

TEST_F(Gdi, ClippedToThePaintArea) {
  Dib d(320, 200);
  RECT area = {0, 0, 50, 30};
  Stretch(d, &area, 0, 0, 320, 200, 0, 0, 320, 200);
  EXPECT_EQ(Px(49, 29), Expected(49, 29));
  EXPECT_EQ(Px(50, 29), 0xFFFFFFu);
  EXPECT_EQ(Px(49, 30), 0xFFFFFFu);
}

TEST_F(Gdi, StretchesTheWholeSurfaceNearestNeighbour) {
  Dib d(104, 80);  // all 104 stored columns are stretched, padding included
  Stretch(d, nullptr, 0, 0, 320, 200, 0, 0, 104, 80);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(Px(x, y), Expected(x * 104 / 320, y * 80 / 200)) << x << "," << y;
}

TEST_F(Gdi, EmptyOrNegativeRectanglesDrawNothing) {
  Dib d(100, 80);
  struct Case { int16_t x, y, w, h; } cases[] = {{0, 0, 0, 80}, {0, 0, 100, 0}, {5, 5, -10, 20},
                                                  {100, 0, -1, 80}};
  for (Case c : cases) Stretch(d, nullptr, c.x, c.y, c.w, c.h, 0, 0, c.w, c.h);
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 320; x += 7) ASSERT_EQ(Px(x, y), 0xFFFFFFu);
}

TEST_F(Gdi, RgbColoursComeFromTheColourTable) {
  Dib d(64, 8, true);
  Stretch(d, nullptr, 0, 0, 64, 8, 0, 0, 64, 8, DIB_RGB_COLORS);
  int v = Dib::Value(5, 3);
  EXPECT_EQ(Px(5, 3), uint32_t(255 - v) << 16 | uint32_t(v));
}

// A true-colour DIB draws its own colours whatever the palette; a layout
// not drawn here (other masks, other depths, compression) draws nothing and
// says so with 0.
TEST_F(Gdi, TrueColourLayoutsDrawTheirOwnColoursAndOthersNothing) {
  const struct {
    const char *name;
    WORD bitCount;
    DWORD compression;
    DWORD masks[3];
    uint8_t pixel[4];  // the bytes of every pixel
    uint32_t colour;   // 0: refused
  } cases[] = {
      {"5-5-5", 16, BI_RGB, {0, 0, 0}, {0x1F, 0x7C}, 0xFF00FF},
      {"5-5-5 by its masks", 16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, {0x1F, 0x7C}, 0xFF00FF},
      {"5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07}, 0x00FF00},
      {"24 bits", 24, BI_RGB, {0, 0, 0}, {0x10, 0x20, 0x30}, 0x302010},
      {"16 bits, masks of 4-4-4", 16, BI_BITFIELDS, {0x0F00, 0x00F0, 0x000F}, {0xFF, 0x0F}, 0},
      {"24 bits with masks", 24, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {1, 2, 3}, 0},
      {"32 bits", 32, BI_RGB, {0, 0, 0}, {1, 2, 3}, 0},
      {"4 bits", 4, BI_RGB, {0, 0, 0}, {0x12, 0x34, 0}, 0},
      {"8 bits compressed", 8, 1, {0, 0, 0}, {1, 2, 3}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const int bytes = c.bitCount / 8 > 0 ? c.bitCount / 8 : 1, stride = (8 * bytes + 3) & ~3;
    std::vector<uint8_t> header(40 + 12), bits(size_t(stride) * 4);
    BITMAPINFOHEADER bi = {40, 8, 4, 1, c.bitCount, c.compression, DWORD(bits.size()), 1, 1, 0, 0};
    std::memcpy(header.data(), &bi, 40);
    std::memcpy(&header[40], c.masks, 12);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = c.pixel[i % stride % bytes];
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);  // white again
    InvalidateRect(hwnd, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 16, 8, 0, 0, 8, 4, bits.data(),
                            reinterpret_cast<const BITMAPINFO *>(header.data()), DIB_RGB_COLORS,
                            SRCCOPY),
              c.colour ? 4 : 0);
    EndPaint(hwnd, &ps);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 18; ++x)
        ASSERT_EQ(Px(x, y), c.colour && x < 16 && y < 8 ? c.colour : 0xFFFFFFu) << x << "," << y;
  }
}

LRESULT CountPaletteProc(HWND h, UINT m, WPARAM w, LPARAM l);
// Filled by the window procedure across all windows of the class, so it is cleared before each
// realization under test.
std::vector<std::pair<HWND, WPARAM>> paletteChanged;
LRESULT CountPaletteProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PALETTECHANGED) paletteChanged.push_back({h, w});
  return DefWindowProc(h, m, w, l);
}

TEST(Palette, SelectReturnsPreviousAndRealisingNewColoursTellsTopLevelWindows) {
  InstallFake();
  HWND a = MakeWindow(CountPaletteProc);
  // Reuses the class MakeWindow has just registered, so this window's messages are recorded by
  // CountPaletteProc too.
  HWND b = CreateWindow("testClass", "B", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0,
                        host::kInstance, nullptr);
  HPALETTE p1 = MakeTestPalette(), p2 = MakeTestPalette();
  InvalidateRect(a, nullptr, FALSE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(a, &ps);
  HPALETTE def = SelectPalette(dc, p1, FALSE);
  EXPECT_NE(def, 0);
  EXPECT_EQ(SelectPalette(dc, p2, FALSE), p1);
  paletteChanged.clear();
  RealizePalette(dc);
  // Both windows are told, the realizing one included, and wParam names the window that caused the
  // change.
  EXPECT_EQ(paletteChanged, (std::vector<std::pair<HWND, WPARAM>>{{a, a}, {b, a}}));
  paletteChanged.clear();
  // p1 and p2 are different handles with equal entries, so this checks that colours, not handles,
  // decide whether a change is announced.
  SelectPalette(dc, p1, FALSE);
  RealizePalette(dc);  // the same colours again
  EXPECT_TRUE(paletteChanged.empty());
  // Takes p1 out of the device context before it is deleted below.
  SelectPalette(dc, def, FALSE);
  EndPaint(a, &ps);
  EXPECT_TRUE(DeleteObject(p1));
  // The handle is already gone, so a second delete must report failure.
  EXPECT_FALSE(DeleteObject(p1));
}

}  // namespace
