// The keys of the real window under Xvfb: Space holds the picture, Right
// shows the next frame, Left the one before, Home the first, and Space plays
// on. Runs on the project's own demo.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "pictures.h"
#include "xsession.h"

namespace {

using xtest::Image;
using xtest::XSession;

const std::string kDemo = std::string(KAVREL_BUILD_DIR) + "/demo.fli";

TEST(RealWindowKeys, SpacePausesRightLeftAndHomeStepAndSpacePlaysOn) {
  int width = 0, height = 0;
  std::vector<std::vector<uint32_t>> pictures = xtest::PlayedPictures(kDemo, 0, &width, &height);
  ASSERT_EQ(pictures.size(), 64u) << kDemo;
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  pid_t pid = x.Spawn({KAVREL_PROGRAM, kDemo});
  unsigned long w = x.FindWindow("^Kavrel \\[demo\\.fli\\]$");
  ASSERT_NE(w, 0u);
  x.Run("xdotool windowactivate --sync " + std::to_string(w) + " 2>/dev/null");
  auto client = [&] {
    Image img = x.Screenshot(w);
    return img.Crop(0, img.height - height, img.width, height).pixels;
  };
  // The picture number from the paused title, 0 when it is not paused.
  auto paused = [&] {
    std::smatch m;
    std::string title = x.Run("xdotool getwindowname " + std::to_string(w));
    static const std::regex re("^Kavrel \\[demo\\.fli\\] - frame ([0-9]+) of 64, paused\n$");
    return std::regex_match(title, m, re) ? std::stoi(m[1]) : 0;
  };

  // A loaded machine may drop a key: it goes again.
  int k = 0;
  for (int attempt = 0; attempt < 3 && k == 0; ++attempt) {
    x.Keys("space");
    xtest::WaitUntil(2000, [&] { return (k = paused()) != 0; });
  }
  ASSERT_NE(k, 0) << "Space did not pause";
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return client() == pictures[k - 1]; }))
      << "the window does not show picture " << k;
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(paused(), k);
  EXPECT_TRUE(client() == pictures[k - 1]) << "the picture moved while paused";

  int next = k % 64 + 1;
  x.Keys("Right");
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return paused() == next; }));
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return client() == pictures[next - 1]; }))
      << "Right does not show picture " << next;

  // Left goes back to it, Home to the first.
  for (auto [key, want] : {std::pair<const char *, int>{"Left", k}, {"Home", 1}}) {
    x.Keys(key);
    EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return paused() == want; })) << key;
    EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return client() == pictures[want - 1]; }))
        << key << " does not show picture " << want;
  }

  x.Keys("space");
  EXPECT_NE(x.FindWindow("^Kavrel \\[demo\\.fli\\]$", 3000), 0u);
  std::vector<uint32_t> now = client();
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return client() != now; })) << "it does not play on";
  x.Keys("alt+F4");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
}

}  // namespace
