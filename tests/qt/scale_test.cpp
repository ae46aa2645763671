// The real window at a fractional scale under Xvfb: at QT_SCALE_FACTOR 1.5 a
// 200-row picture takes 300 device rows below the menu bar, none lost to the
// rounding of where the bar ends; at 1 and 2 as many as the scale gives.
#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
