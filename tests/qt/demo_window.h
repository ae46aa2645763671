// SPDX-License-Identifier: MIT
// The project's demo played in the real window under Xvfb, paused by the
// tests that follow: the pictures it plays, the session and the window.
#pragma once
#include <gtest/gtest.h>

#include "pictures.h"
#include "xsession.h"

namespace xtest {

inline const std::string kDemo = std::string(KAVREL_BUILD_DIR) + "/demo.fli";

class DemoWindow : public testing::Test {
 protected:
  static constexpr int kFrames = 64;

  void SetUp() override {
    pictures = PlayedPictures(kDemo, 0, &width, &height);
    ASSERT_EQ(pictures.size(), size_t(kFrames)) << kDemo;
    ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
    win = x.Open({KAVREL_PROGRAM, kDemo}, "^Kavrel \\[demo\\.fli\\]$", &pid);
    ASSERT_NE(win, 0u);
  }
  // The client area now: the window below its menu bar.
  std::vector<uint32_t> Client() const {
    Image img = x.Screenshot(win);
    return img.Crop(0, img.height - height, img.width, height).pixels;
  }

  std::vector<std::vector<uint32_t>> pictures;  // as the demo plays them
  int width = 0, height = 0;                    // of the pictures
  XSession x;
  pid_t pid = -1;
  unsigned long win = 0;
};

}  // namespace xtest
