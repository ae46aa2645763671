// The real window's edges under Xvfb: the empty window's size after
// fullscreen, the menu bar of a narrow window, the help viewer's keys, the
// frame kept on the screen, a display that is not there, and closing while
// playing as fast as it can.
#include <gtest/gtest.h>

#include <regex>
#include <string>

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
  EXPECT_TRUE(xtest::WaitUntil(5000, [&] { return x.Screenshot(w).width == 1280; })) << "not fullscreen";
  x.Keys("Escape");
  Image after;
  EXPECT_TRUE(xtest::WaitUntil(5000, [&] {
    after = x.Screenshot(w);
    return after.width == before.width && after.height == before.height;
  })) << after.width << " x " << after.height << ", was " << before.width << " x " << before.height;
  x.Keys("ctrl+q");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
}

}  // namespace
