// SPDX-License-Identifier: MIT
// The system colours come from the desktop where the backend gives them: the
// class background, FillRect with a system colour brush and DrawText's text
// on its background follow a dark theme; colours it does not give, and a
// backend that gives none, keep the classic ones.
#include <gtest/gtest.h>

#include "fake_backend.h"

namespace {

constexpr uint32_t kDarkWindow = 0x202124, kLightText = 0xE8EAED;

// A desktop with a dark theme's window and text colours, or one that gives
// none; either renders a line of text two pixels wide: background, then text.
class Desktop : public FakeBackend {
 public:
  explicit Desktop(bool dark) : dark_(dark) {}
  bool SystemColour(int index, uint32_t *rgb) override {
    if (dark_ && index == COLOR_WINDOW) return *rgb = kDarkWindow, true;
    if (dark_ && index == COLOR_WINDOWTEXT) return *rgb = kLightText, true;
    return false;
  }
  host::TextImage RenderText(const std::string &) override { return {2, 1, {0, 255}}; }

 private:
  bool dark_;
};

TEST(DesktopColours, BackgroundBrushesAndTextFollowTheDesktop) {
  for (bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark desktop" : "no colours given");
    auto backend = std::make_unique<Desktop>(dark);
    FakeBackend *f = backend.get();
    host::ResetLayer(std::move(backend), nullptr);
    const uint32_t window = dark ? kDarkWindow : 0xFFFFFF, text = dark ? kLightText : 0x000000;
    HWND h = MakeWindow();
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    const host::ClientPixels &p = f->pixels.at(h);
    EXPECT_EQ(p.pixels[0], window);
    EXPECT_EQ(p.pixels[199 * p.stride + 319], window);
    InvalidateRect(h, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT black = {0, 0, 10, 10}, brush = {10, 0, 20, 10}, line = {40, 20, 42, 21};
    FillRect(dc, &black, HBRUSH(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &brush, HBRUSH(COLOR_WINDOWTEXT + 1));
    DrawText(dc, "x", -1, &line, 0);
    EndPaint(h, &ps);
    const host::ClientPixels &q = f->pixels.at(h);
    EXPECT_EQ(q.pixels[0], 0u);  // black stays black
    EXPECT_EQ(q.pixels[10], text);
    EXPECT_EQ(q.pixels[20 * q.stride + 40], window);  // the text's background
    EXPECT_EQ(q.pixels[20 * q.stride + 41], text);
  }
}

}  // namespace
