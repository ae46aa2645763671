// SPDX-License-Identifier: MIT
// Zoom and fullscreen in the real window under Xvfb: Double and Triple show
// the paused picture at two and three times its size, F11 and a double-click
// show it scaled to fit the screen on black, the menus work there through
// Alt, Esc leaves; a picture larger than the screen is shown scaled down in a
// window on the screen. Screenshots are compared with the decoder's picture
// drawn by a nearest-neighbour reference written here. Runs on the demo and
// on a file made by the FLIC writer.
#include <gtest/gtest.h>

#include <regex>

#include "demo_window.h"
#include "flicwriter.h"

namespace {

using xtest::Image;
using xtest::XSession;

// pic (w x h) drawn into a cw x ch area: inside d = (left, top, width,
// height) each pixel from the picture pixel its offset falls on, bg around.
std::vector<uint32_t> Scaled(const std::vector<uint32_t> &pic, int w, int h, int left, int top,
                             int dw, int dh, int cw, int ch, uint32_t bg) {
  std::vector<uint32_t> out(size_t(cw) * ch, bg);
  for (int y = top; y < top + dh; y++)
    for (int x = left; x < left + dw; x++)
      out[size_t(y) * cw + x] = pic[size_t((y - top) * h / dh) * w + (x - left) * w / dw];
  return out;
}

class RealWindowView : public xtest::DemoWindow {};

TEST_F(RealWindowView, DoubleTripleAndFullscreenShowThePictureScaled) {
  const int w = width, h = height;
  const int k = xtest::PauseWithSpace(x, win, "demo.fli", 64);
  ASSERT_NE(k, 0) << "Space did not pause";
  const std::vector<uint32_t> &pic = pictures[k - 1];
  // The client area (below the menu bar, when there is one) shows want.
  auto shows = [&](int cw, int ch, const std::vector<uint32_t> &want) {
    Image img;
    bool ok = xtest::WaitUntil(5000, [&] {
      img = x.Screenshot(win);
      return img.width == cw && img.height >= ch &&
             img.Crop(0, img.height - ch, cw, ch).pixels == want;
    });
    if (ok) return true;
    long wrong = 0, first = -1;
    if (img.width == cw && img.height >= ch) {
      std::vector<uint32_t> got = img.Crop(0, img.height - ch, cw, ch).pixels;
      for (size_t i = 0; i < got.size(); i++)
        if (got[i] != want[i] && wrong++ == 0) first = long(i);
    }
    std::printf("the window shows %d x %d, wanted %d x %d; %ld pixels differ, the first at (%ld, %ld)\n",
                img.width, img.height, cw, ch, wrong, first < 0 ? -1 : first % cw, first < 0 ? -1 : first / cw);
    return ok;
  };
  auto zoomed = [&](int z) { return Scaled(pic, w, h, 0, 0, z * w, z * h, z * w, z * h, 0); };

  // A loaded machine may drop a key of the menu's: the keys go again.
  auto choose = [&](const std::string &keys, int cw, int ch, const std::vector<uint32_t> &want) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      x.Keys(keys);
      if (shows(cw, ch, want)) return true;
    }
    return false;
  };
  // A key that switches fullscreen goes once: again, it would switch back.
  auto once = [&](const std::string &keys, int cw, int ch, const std::vector<uint32_t> &want) {
    x.Keys(keys);
    return shows(cw, ch, want);
  };
  EXPECT_TRUE(choose("alt+s d", 2 * w, 2 * h, zoomed(2))) << "Double";
  EXPECT_TRUE(choose("alt+s t", 3 * w, 3 * h, zoomed(3))) << "Triple";
  EXPECT_TRUE(choose("alt+s a", w, h, pic)) << "Actual";

  // Fullscreen: the 1280 x 1024 screen, the picture 1280 x 800 in the middle.
  const int sw = 1280, sh = 1024, fh = h * sw / w;
  const std::vector<uint32_t> full = Scaled(pic, w, h, 0, (sh - fh) / 2, sw, fh, sw, sh, 0);
  EXPECT_TRUE(once("F11", sw, sh, full)) << "F11";
  // Alt shows the menu bar, and Size > Fullscreen leaves.
  EXPECT_TRUE(once("alt+s f", w, h, pic)) << "Size > Fullscreen from fullscreen";
  // A double-click in the picture, and Esc.
  x.Activate(win);
  Image img = x.Screenshot(win);
  x.Run("xdotool mousemove --window " + std::to_string(win) + " " + std::to_string(w / 2) + " " +
        std::to_string(img.height - h / 2) + " click --repeat 2 --delay 50 1");
  EXPECT_TRUE(shows(sw, sh, full)) << "double-click";
  EXPECT_TRUE(choose("Escape", w, h, pic)) << "Esc";
  x.Keys("alt+F4");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
}

// 2000 x 1400 on the 1280 x 1024 screen: the window lies on the screen, its
// client area shows the whole picture scaled down with its shape, and the
// title says the scale.
TEST(RealWindowScreen, APictureLargerThanTheScreenIsScaledDownToFitIt) {
  const int w = 2000, h = 1400;
  flicw::Picture pic(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) pic.at(x, y) = uint8_t(1 + (x / 50 + 3 * (y / 50)) % 250);
  flicw::Palette pal;
  for (int i = 0; i < 256; i++) pal[i] = {uint8_t(i * 37), uint8_t(i * 91), uint8_t(i)};
  flicw::TempFile file(flicw::Encode(flicw::kFlc, {pic}, {pal}).Build());
  int pw = 0, ph = 0;
  std::vector<std::vector<uint32_t>> pictures = xtest::PlayedPictures(file.path(), 0, &pw, &ph);
  ASSERT_EQ(pw, w);
  ASSERT_FALSE(pictures.empty());
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  pid_t pid = x.Spawn({KAVREL_PROGRAM, file.path()});
  unsigned long win = x.FindWindow("^Kavrel \\[.*\\] - [0-9]+%$");
  ASSERT_NE(win, 0u) << "no window whose title gives the scale";
  Image img;
  int cw = 0, ch = 0;
  // The client area's width gives the scale; its height follows from the shape.
  EXPECT_TRUE(xtest::WaitUntil(5000, [&] {
    img = x.Screenshot(win);
    cw = img.width;
    ch = (h * cw * 2 + w) / (2 * w);
    return cw > 0 && cw < 1280 && img.height > ch &&
           img.Crop(0, img.height - ch, cw, ch).pixels == Scaled(pictures[0], w, h, 0, 0, cw, ch, cw, ch, 0);
  })) << "the client area does not show the picture scaled to " << cw << " x " << ch << ": "
       << img.width << " x " << img.height << " with its menu bar";
  std::string title = x.Run("xdotool getwindowname " + std::to_string(win));
  EXPECT_NE(title.find(" - " + std::to_string((cw * 200 + w) / (2 * w)) + "%"), std::string::npos) << title;
  // The window manager's frame around it lies on the screen, its title bar
  // too: at the start, and after fullscreen and back.
  for (const char *after : {"the start", "F11 and Esc"}) {
    SCOPED_TRACE(after);
    if (after[0] == 'F') {
      x.Activate(win);
      x.Keys("F11");
      EXPECT_TRUE(xtest::WaitUntil(5000, [&] { return x.Screenshot(win).width == 1280; })) << "no fullscreen";
      x.Keys("Escape");
      EXPECT_TRUE(xtest::WaitUntil(5000, [&] { return x.Screenshot(win).width == cw; })) << "no way back";
    }
    int fx = -1, fy = -1, fw = 0, fh = 0;
    // The window manager frames the window, then it is placed by its frame.
    EXPECT_TRUE(xtest::WaitUntil(3000, [&] {
      return x.Frame(win, &fx, &fy, &fw, &fh) && fx >= 0 && fy >= 0 && fx + fw <= 1280 && fy + fh <= 1024;
    })) << "the frame spans " << fx << "," << fy << " to " << fx + fw << "," << fy + fh;
  }
  x.Keys("alt+F4");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
}

}  // namespace
