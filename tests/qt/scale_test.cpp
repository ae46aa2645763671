// SPDX-License-Identifier: MIT
// The real window at a fractional scale under Xvfb: at QT_SCALE_FACTOR 1.5 a
// 200-row picture takes 300 device rows below the menu bar, none lost to the
// rounding of where the bar ends; at 1 and 2 as many as the scale gives.
// The empty window's line of help is drawn at the device's resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "flicwriter.h"
#include "xsession.h"

namespace {

using xtest::Image;
using xtest::XSession;

TEST(RealWindowScale, TheClientAreaHoldsThePictureTimesTheScaleInDeviceRows) {
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  const int w = 320, h = 200;
  flicw::Palette pal{};
  pal[1] = {0x33, 0x66, 0x99};
  flicw::TempFile file(flicw::Encode(flicw::kFlc, {flicw::Picture(w, h, 1)}, {pal}).Build());
  for (const char *scale : {"1", "1.5", "2"}) {
    SCOPED_TRACE(std::string("scale ") + scale);
    setenv("QT_SCALE_FACTOR", scale, 1);
    pid_t pid = -1;
    const unsigned long win = x.Open({KAVREL_PROGRAM, file.path()}, "^Kavrel \\[.*\\]$", &pid);
    unsetenv("QT_SCALE_FACTOR");
    ASSERT_NE(win, 0u);
    const int want = int(h * std::atof(scale));
    int rows = 0, below = 0;
    xtest::WaitUntil(5000, [&] {
      const Image img = x.Screenshot(win);
      rows = below = 0;
      for (int y = 0; y < img.height; ++y) {
        const bool picture = img.At(img.width / 2, y) == 0x336699;
        rows += picture;
        below = picture ? 0 : below + 1;  // rows after the last one of the picture
      }
      return rows == want && below == 0;
    });
    EXPECT_EQ(rows, want);
    EXPECT_EQ(below, 0) << "the picture does not reach the bottom of the window";
    x.Keys("alt+F4");
    EXPECT_EQ(XSession::Wait(pid, 10000), 0);
  }
}

// Whether, at some phase, every period-th column of the box equals the one
// after it: what pixels shown enlarged without smoothing leave, by 2 with
// period 2, by 1.5 with period 3.
bool ColumnsRepeat(const Image &img, int x0, int y0, int x1, int y1, int period) {
  for (int phase = 0; phase < period; ++phase) {
    bool all = true;
    for (int x = x0 + phase; x + 1 < x1 && all; x += period)
      for (int y = y0; y < y1 && all; ++y) all = img.At(x, y) == img.At(x + 1, y);
    if (all) return true;
  }
  return false;
}

Image Transposed(const Image &img) {
  Image t;
  t.width = img.height, t.height = img.width;
  t.pixels.resize(img.pixels.size());
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) t.pixels[size_t(x) * t.width + y] = img.At(x, y);
  return t;
}

TEST(RealWindowScale, TheEmptyWindowsLineIsDrawnAtTheDevicesResolution) {
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  for (const auto &[scale, period] : {std::pair{"2", 2}, std::pair{"1.5", 3}}) {
    SCOPED_TRACE(std::string("scale ") + scale);
    setenv("QT_SCALE_FACTOR", scale, 1);
    pid_t pid = -1;
    const unsigned long win = x.Open({KAVREL_PROGRAM}, "^Kavrel$", &pid);
    unsetenv("QT_SCALE_FACTOR");
    ASSERT_NE(win, 0u);
    // The ink of the line: what differs from the window colour of the
    // bottom-left corner, in the lower three quarters (below the menu bar).
    Image img;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    xtest::WaitUntil(5000, [&] {
      img = x.Screenshot(win);
      x0 = img.width, y0 = img.height, x1 = y1 = 0;
      if (img.width < 8 || img.height < 8) return false;
      const uint32_t bg = img.At(1, img.height - 2);
      for (int y = img.height / 4; y < img.height; ++y)
        for (int px = 0; px < img.width; ++px)
          if (img.At(px, y) != bg)
            x0 = std::min(x0, px), y0 = std::min(y0, y), x1 = std::max(x1, px + 1), y1 = std::max(y1, y + 1);
      return y1 - y0 >= 10;
    });
    ASSERT_GE(y1 - y0, 10) << "no line of text in the window";
    EXPECT_GE(x1 - x0, 10 * (y1 - y0)) << "the ink is not one line of text";
    EXPECT_FALSE(ColumnsRepeat(img, x0, y0, x1, y1, period)) << "the text's columns are enlarged";
    EXPECT_FALSE(ColumnsRepeat(Transposed(img), y0, x0, y1, x1, period)) << "the text's rows are enlarged";
    x.Keys("ctrl+q");
    EXPECT_EQ(XSession::Wait(pid, 10000), 0);
  }
}

}  // namespace
