// SPDX-License-Identifier: MIT
// Hi-colour files in the real window under Xvfb: a 15-bit and a 24-bit file,
// paused, shown exactly at actual size and doubled, on both paint paths
// (straight to the X window, and through Qt with KAVREL_NO_X_DIRECT=1).
// The pictures come from the pixel layouts, not from the decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>

#include "flicwriter.h"
#include "hicolour_file.h"
#include "xsession.h"

namespace {

using xtest::Image;
using xtest::XSession;

constexpr int kW = 161, kH = 97, kFrames = 2;

std::vector<uint32_t> Picture(int depth, int k, int zoom) {
  std::vector<uint32_t> px;
  for (int y = 0; y < zoom * kH; ++y)
    for (int x = 0; x < zoom * kW; ++x) px.push_back(hicolour::Rgb(depth, x / zoom, y / zoom, k));
  return px;
}

// Whether the client area (the window below its menu bar) comes to show want.
bool Shows(const XSession &x, unsigned long win, int cw, int ch, const std::vector<uint32_t> &want) {
  Image img;
  if (xtest::WaitUntil(5000, [&] {
        img = x.Screenshot(win);
        return img.width == cw && img.height >= ch && img.Crop(0, img.height - ch, cw, ch).pixels == want;
      }))
    return true;
  long wrong = 0;
  if (img.width == cw && img.height >= ch) {
    const std::vector<uint32_t> got = img.Crop(0, img.height - ch, cw, ch).pixels;
    for (size_t i = 0; i < got.size(); ++i) wrong += got[i] != want[i];
  }
  std::printf("the window shows %d x %d, wanted %d x %d; %ld pixels differ\n", img.width, img.height, cw,
              ch, wrong);
  return false;
}

TEST(RealWindowHiColour, FifteenAndTwentyFourBitFilesShowExactlyActualAndDoubled) {
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  const hicolour::Kind kinds[] = {{"15-bit", FLC_HICOLOR_TYPE, 15, 15}, {"24-bit", FLC_HICOLOR_TYPE, 24, 24}};
  for (const hicolour::Kind &kind : kinds)
    for (bool direct : {true, false}) {
      SCOPED_TRACE(kind.name);
      SCOPED_TRACE(direct ? "straight to X" : "through Qt");
      flicw::TempFile file(hicolour::File(kind.type, kind.bits, kind.depth, kW, kH, kFrames));
      const std::string name = file.path().substr(file.path().rfind('/') + 1);
      if (!direct) setenv("KAVREL_NO_X_DIRECT", "1", 1);
      pid_t pid = -1;
      const unsigned long win = x.Open({KAVREL_PROGRAM, file.path()}, "^Kavrel \\[.*\\]$", &pid);
      unsetenv("KAVREL_NO_X_DIRECT");
      ASSERT_NE(win, 0u);
      const int k = xtest::PauseWithSpace(x, win, name, kFrames);
      ASSERT_NE(k, 0) << "Space did not pause";
      // The size is remembered between runs: each is chosen. A loaded
      // machine may drop a key of the menu's: the keys go again.
      auto choose = [&](const std::string &keys, int zoom) {
        for (int attempt = 0; attempt < 3; ++attempt) {
          x.Keys(keys);
          if (Shows(x, win, zoom * kW, zoom * kH, Picture(kind.depth, k, zoom))) return true;
        }
        return false;
      };
      EXPECT_TRUE(choose("alt+s a", 1)) << "Actual";
      EXPECT_TRUE(choose("alt+s d", 2)) << "Double";
      x.Keys("alt+F4");
      EXPECT_EQ(XSession::Wait(pid, 10000), 0);
    }
}

}  // namespace
