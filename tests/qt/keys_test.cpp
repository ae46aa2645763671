// The keys of the real window under Xvfb: Space holds the picture, Right
// shows the next frame, Left the one before, Home the first, and Space plays
// on; the Play menu through its mnemonics, and Ctrl+Q. Runs on the
// project's own demo.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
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
  pid_t pid = -1;
  const unsigned long w = x.Open({KAVREL_PROGRAM, kDemo}, "^Kavrel \\[demo\\.fli\\]$", &pid);
  ASSERT_NE(w, 0u);
  auto client = [&] {
    Image img = x.Screenshot(w);
    return img.Crop(0, img.height - height, img.width, height).pixels;
  };
  // The picture number from the paused title, 0 when it is not paused.
  auto paused = [&] { return xtest::PausedFrame(x, w, "demo.fli", 64); };
  const int k = xtest::PauseWithSpace(x, w, "demo.fli", 64);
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

// Alt+P and the items' letters, as a person uses the menu: Pause, Last
// frame, First frame, Next frame, Faster; then Ctrl+Q quits, and the speed
// is in the session's settings, where the next run finds it.
TEST(RealWindowKeys, ThePlayMenuByItsMnemonicsAndCtrlQ) {
  int width = 0, height = 0;
  std::vector<std::vector<uint32_t>> pictures = xtest::PlayedPictures(kDemo, 0, &width, &height);
  ASSERT_EQ(pictures.size(), 64u) << kDemo;
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  pid_t pid = -1;
  const unsigned long w = x.Open({KAVREL_PROGRAM, kDemo}, "^Kavrel \\[demo\\.fli\\]$", &pid);
  ASSERT_NE(w, 0u);
  auto client = [&] {
    Image img = x.Screenshot(w);
    return img.Crop(0, img.height - height, img.width, height).pixels;
  };
  auto title = [&] { return x.Run("xdotool getwindowname " + std::to_string(w)); };
  const std::regex pausedTitle("^Kavrel \\[demo\\.fli\\] - frame [0-9]+ of 64, paused\n$");
  // A loaded machine may drop a key: the menu keys go again.
  auto choose = [&](const std::string &keys, const std::function<bool()> &done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      x.Keys(keys);
      if (xtest::WaitUntil(2000, done)) return true;
      x.Keys("Escape Escape");
    }
    return false;
  };
  ASSERT_TRUE(choose("alt+p p", [&] { return std::regex_match(title(), pausedTitle); }))
      << "Alt+P P did not pause: " << title();
  const struct {
    const char *keys;
    int picture;
    const char *suffix;
  } steps[] = {{"alt+p l", 64, ""}, {"alt+p f", 1, ""}, {"alt+p n", 2, ""}, {"alt+p a", 2, " - 2x"}};
  for (const auto &st : steps) {
    std::string want = "Kavrel [demo.fli] - frame " + std::to_string(st.picture) + " of 64, paused" +
                       st.suffix + "\n";
    EXPECT_TRUE(choose(st.keys, [&] { return title() == want; })) << st.keys << ": " << title();
    EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return client() == pictures[st.picture - 1]; }))
        << st.keys << " does not show picture " << st.picture;
  }
  EXPECT_TRUE(choose("alt+p p", [&] { return title() == "Kavrel [demo.fli] - 2x\n"; })) << title();
  x.Keys("ctrl+q");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
  std::ifstream conf(x.config() + "/kavrel/kavrel.conf");
  std::stringstream text;
  text << conf.rdbuf();
  EXPECT_NE(text.str().find("[Play]"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Speed=1"), std::string::npos) << text.str();

  // The next run starts at that speed.
  pid = x.Spawn({KAVREL_PROGRAM, kDemo});
  EXPECT_NE(x.FindWindow("^Kavrel \\[demo\\.fli\\] - 2x$"), 0u) << "the speed was not remembered";
  x.Keys("ctrl+q");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
}

}  // namespace
