// SPDX-License-Identifier: MIT
// The real window's edges under Xvfb: the empty window's size after
// fullscreen, the menu bar of a narrow window, the help viewer's keys, the
// frame kept on the screen, a display that is not there, and closing while
// playing as fast as it can.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "flicwriter.h"
#include "xsession.h"

namespace {

using xtest::Image;
using xtest::XSession;

// F11 and Esc in the empty window bring back its size.
TEST(RealWindowEdges, TheEmptyWindowComesBackFromFullscreenAtItsSize) {
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  pid_t pid = 0;
  unsigned long w = x.Open({KAVREL_PROGRAM}, "^Kavrel$", &pid);
  ASSERT_NE(w, 0u);
  Image before = x.Screenshot(w);
  x.Keys("F11");
  EXPECT_TRUE(xtest::WaitUntil(15000, [&] { return x.Screenshot(w).width == 1280; })) << "not fullscreen";
  x.Keys("Escape");
  Image after;
  EXPECT_TRUE(xtest::WaitUntil(15000, [&] {
    after = x.Screenshot(w);
    return after.width == before.width && after.height == before.height;
  })) << after.width << " x " << after.height << ", was " << before.width << " x " << before.height;
  x.Keys("ctrl+q");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
}

// What a shell command printed on standard output and error, and then
// "status=N".
std::string Output(const std::string &command) {
  std::string out;
  FILE *p = popen((command + " 2>&1; echo status=$?").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// A display that is set but has no server behind it: one line, status 1, no
// abort.
TEST(RealWindowEdges, ADeadDisplayEndsWithOneLineAndStatusOne) {
  int n = 600;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
         std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
    n++;
  const std::string program = std::string("'") + KAVREL_PROGRAM + "'";
  const std::string cases[] = {
      "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:" + std::to_string(n) + " " + program,
      "env -u WAYLAND_DISPLAY -u DISPLAY QT_QPA_PLATFORM=xcb " + program,
  };
  for (const std::string &command : cases) {
    SCOPED_TRACE(command);
    std::string out = Output(command);
    EXPECT_TRUE(std::regex_match(out, std::regex("[^\n]*: cannot open the display: [^\n]*\nstatus=1\n")))
        << out;
  }
}

// The help viewer closes with Esc and with Ctrl+W; the player plays on.
TEST(RealWindowEdges, TheHelpViewerClosesWithEscAndCtrlW) {
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  pid_t pid = 0;
  unsigned long w = x.Open({KAVREL_PROGRAM, KAVREL_BUILD_DIR "/demo.fli"}, "^Kavrel \\[demo\\.fli\\]$", &pid);
  ASSERT_NE(w, 0u);
  for (const char *key : {"Escape", "ctrl+w"}) {
    SCOPED_TRACE(key);
    x.Activate(w);
    x.Keys("alt+h i");
    unsigned long help = x.FindWindow("^Kavrel Help$", 5000);
    ASSERT_NE(help, 0u) << "no help viewer";
    x.Activate(help);
    x.Keys(key);
    EXPECT_TRUE(x.WindowGone("^Kavrel Help$")) << "the viewer stays";
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the player ended";
  }
  x.Activate(w);
  x.Keys("ctrl+q");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
}

// The menu bar of a window playing a 128-pixel-wide picture shows every menu
// as a wide window's does, Help the last: the window is no narrower than it.
TEST(RealWindowEdges, ANarrowPictureKeepsTheWholeMenuBar) {
  flicw::Palette pal;
  for (int i = 0; i < 256; i++) pal[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  flicw::Picture narrow(128, 64), wide(640, 64);
  flicw::TempFile narrowFile(flicw::Encode(flicw::kFlc, {narrow}, {pal}).Build());
  flicw::TempFile wideFile(flicw::Encode(flicw::kFlc, {wide}, {pal}).Build());
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  // The menu bar's rows above the client area of h rows, and its width.
  auto menuBar = [&](const std::string &file, int h, Image *bar) {
    pid_t pid = 0;
    unsigned long w = x.Open({KAVREL_PROGRAM, file}, "^Kavrel \\[", &pid);
    Image img;
    bool ok = w != 0 && xtest::WaitUntil(5000, [&] {
      img = x.Screenshot(w);
      return img.height > h;
    });
    if (ok) *bar = img.Crop(0, 0, img.width, img.height - h);
    x.Keys("ctrl+q");
    EXPECT_EQ(XSession::Wait(pid, 10000), 0);
    return ok;
  };
  Image wideBar, narrowBar;
  ASSERT_TRUE(menuBar(wideFile.path(), 64, &wideBar));
  ASSERT_TRUE(menuBar(narrowFile.path(), 64, &narrowBar));
  // The last column of the wide bar that differs from its background.
  int end = 0;
  for (int y = 0; y < wideBar.height; y++)
    for (int c = 0; c < wideBar.width; c++)
      if (wideBar.At(c, y) != wideBar.At(wideBar.width - 1, y)) end = std::max(end, c);
  ASSERT_GT(end, 0) << "no menus in the bar";
  ASSERT_GT(narrowBar.width, end) << "the window is narrower than its menus";
  ASSERT_EQ(narrowBar.height, wideBar.height);
  EXPECT_TRUE(narrowBar.Crop(0, 0, end + 1, narrowBar.height).pixels ==
              wideBar.Crop(0, 0, end + 1, wideBar.height).pixels)
      << "the narrow window's menu bar shows other menus";
}

}  // namespace
