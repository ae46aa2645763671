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
  static uint8_t Value(int x, int y) { return uint8_t(x + 2 * y); }
  Dib(int w, int h, bool rgbTable = false) : width(w), height(h), stride((w + 3) & ~3) {
    BITMAPINFOHEADER bi = {40, w, h, 1, 8, BI_RGB, DWORD(stride * h), 1, 1, 256, 256};
    header.resize(40 + 256 * (rgbTable ? 4 : 2));
    std::memcpy(header.data(), &bi, 40);
    for (int i = 0; i < 256; ++i) {
      if (rgbTable) {
        uint8_t q[4] = {uint8_t(i), 0, uint8_t(255 - i), 0};  // blue, green, red
        std::memcpy(&header[40 + 4 * i], q, 4);
      } else {
        uint16_t idx = uint16_t(255 - i);
        std::memcpy(&header[40 + 2 * i], &idx, 2);
      }
    }
    bits.assign(size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < stride; ++x) bits[size_t(h - 1 - y) * stride + x] = Value(x, y);
  }
  const BITMAPINFO *Info() const { return reinterpret_cast<const BITMAPINFO *>(header.data()); }
};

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

LRESULT CountPaletteProc(HWND h, UINT m, WPARAM w, LPARAM l);
std::vector<std::pair<HWND, WPARAM>> paletteChanged;
LRESULT CountPaletteProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PALETTECHANGED) paletteChanged.push_back({h, w});
  return DefWindowProc(h, m, w, l);
}

TEST(Palette, SelectReturnsPreviousAndRealisingNewColoursTellsTopLevelWindows) {
  InstallFake();
  HWND a = MakeWindow(CountPaletteProc);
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
  EXPECT_EQ(paletteChanged, (std::vector<std::pair<HWND, WPARAM>>{{a, a}, {b, a}}));
  paletteChanged.clear();
  SelectPalette(dc, p1, FALSE);
  RealizePalette(dc);  // the same colours again
  EXPECT_TRUE(paletteChanged.empty());
  SelectPalette(dc, def, FALSE);
  EndPaint(a, &ps);
  EXPECT_TRUE(DeleteObject(p1));
  EXPECT_FALSE(DeleteObject(p1));
}

}  // namespace
