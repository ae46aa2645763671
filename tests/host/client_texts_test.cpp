// SPDX-License-Identifier: MIT
// The lines of text in a window's client pixels as the backend hears of
// them: a line DrawText drew stays until something writes over its pixels
// or a resize cuts it, and the backend has the lines before those pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dib_surface.h"
#include "fake_backend.h"

namespace {

// Every line is rendered 10 x 4 pixels, all text.
class TextsSeen : public FakeBackend {
 public:
  std::vector<host::ClientText> texts;
  size_t pixelsBeforeTexts = 0;  // PixelsChanged calls before the last TextsChanged
  host::TextImage RenderText(const std::string &) override {
    return {10, 4, std::vector<uint8_t>(40, 255)};
  }
  void TextsChanged(HWND, const std::vector<host::ClientText> &t) override {
    texts = t;
    pixelsBeforeTexts = pushed.size();
  }
};

// Paints the whole client area with draw.
void Paint(HWND h, const std::function<void(HDC)> &draw) {
  InvalidateRect(h, nullptr, FALSE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  draw(dc);
  EndPaint(h, &ps);
}

void Line(HDC dc, const char *text, int16_t left, int16_t top) {
  RECT r = {left, top, int16_t(left + 10), int16_t(top + 4)};
  DrawText(dc, text, -1, &r, 0);
}

void Fill(HDC dc, RECT r) { FillRect(dc, &r, HBRUSH(COLOR_WINDOW + 1)); }

void Picture(HDC dc, int16_t x, int16_t y) {
  static const Surface s(4, 4, true, 24);
  StretchDIBits(dc, x, y, 4, 4, 0, 0, 4, 4, s.bits.data(), s.Info(), DIB_RGB_COLORS, SRCCOPY);
}

// The backend shows the window again: the layer pushes the pixels again in
// the message loop, which then runs until a command queued behind arrives.
void Exposed(HWND h) {
  auto *f = static_cast<FakeBackend *>(host::CurrentBackend());
  host::Event ev = Ev(host::Event::kExpose, h);
  ev.rect = {0, 0, 200, 100};
  f->events.push_back(ev);
  f->events.push_back(Ev(host::Event::kMenuCommand, h, 999));
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0) && !(msg.message == WM_COMMAND && msg.wParam == 999))
    DispatchMessage(&msg);
}

TEST(ClientTexts, ALineStaysUntilItsPixelsAreWrittenOver) {
  struct Case {
    const char *what;
    std::function<void(HWND)> after;
    std::vector<std::string> left;  // the lines the backend then has
  };
  auto paint = [](std::function<void(HDC)> draw) { return [=](HWND h) { Paint(h, draw); }; };
  const Case cases[] = {
      {"a fill over one corner", paint([](HDC dc) { Fill(dc, {105, 52, 120, 60}); }), {}},
      {"a fill just beside it", paint([](HDC dc) { Fill(dc, {110, 50, 120, 54}); }), {"hint"}},
      {"a picture over it", paint([](HDC dc) { Picture(dc, 98, 52); }), {}},
      {"a picture beside it", paint([](HDC dc) { Picture(dc, 0, 0); }), {"hint"}},
      {"the same line again", paint([](HDC dc) { Line(dc, "hint", 100, 50); }), {"hint"}},
      {"another line over half of it", paint([](HDC dc) { Line(dc, "next", 105, 50); }), {"next"}},
      {"another line below", paint([](HDC dc) { Line(dc, "next", 100, 54); }), {"hint", "next"}},
      {"the class background", [](HWND h) { InvalidateRect(h, nullptr, FALSE), UpdateWindow(h); }, {}},
      {"a smaller window that cuts it", [](HWND h) { SetWindowPos(h, 0, 0, 0, 112, 120, SWP_NOMOVE); }, {}},
      {"a larger window", [](HWND h) { SetWindowPos(h, 0, 0, 0, 500, 400, SWP_NOMOVE); }, {"hint"}},
      {"an expose of its pixels", Exposed, {"hint"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto backend = std::make_unique<TextsSeen>();
    TextsSeen *f = backend.get();
    host::ResetLayer(std::move(backend), nullptr);
    HWND h = MakeWindow();
    ShowWindow(h, SW_SHOWNORMAL);
    ValidateAll(h);
    Paint(h, [](HDC dc) { Line(dc, "hint", 100, 50); });
    ASSERT_EQ(f->texts.size(), 1u);
    const host::ClientText &t = f->texts[0];
    EXPECT_EQ(t.text, "hint");
    EXPECT_EQ(t.x, 100);
    EXPECT_EQ(t.y, 50);
    EXPECT_TRUE(t.rect.left == 100 && t.rect.top == 50 && t.rect.right == 110 && t.rect.bottom == 54);
    const size_t pushed = f->pushed.size();
    EXPECT_LT(f->pixelsBeforeTexts, pushed) << "the line came after its pixels";
    c.after(h);
    std::vector<std::string> left;
    for (const host::ClientText &l : f->texts) left.push_back(l.text);
    EXPECT_EQ(left, c.left);
    EXPECT_GT(f->pushed.size(), pushed) << "nothing was pushed";
  }
}

}  // namespace
