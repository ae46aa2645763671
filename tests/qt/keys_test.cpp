// SPDX-License-Identifier: MIT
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

#include "demo_window.h"

namespace {

using xtest::kDemo;
using xtest::XSession;

class RealWindowKeys : public xtest::DemoWindow {};

TEST_F(RealWindowKeys, SpacePausesRightLeftAndHomeStepAndSpacePlaysOn) {
  // The picture number from the paused title, 0 when it is not paused.
  auto paused = [&] { return xtest::PausedFrame(x, win, "demo.fli", 64); };
  const int k = xtest::PauseWithSpace(x, win, "demo.fli", 64);
  ASSERT_NE(k, 0) << "Space did not pause";
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return Client() == pictures[k - 1]; }))
      << "the window does not show picture " << k;
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(paused(), k);
  EXPECT_TRUE(Client() == pictures[k - 1]) << "the picture moved while paused";

  int next = k % 64 + 1;
  x.Keys("Right");
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return paused() == next; }));
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return Client() == pictures[next - 1]; }))
      << "Right does not show picture " << next;

  // Left goes back to it, Home to the first.
  for (auto [key, want] : {std::pair<const char *, int>{"Left", k}, {"Home", 1}}) {
    x.Keys(key);
    EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return paused() == want; })) << key;
    EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return Client() == pictures[want - 1]; }))
        << key << " does not show picture " << want;
  }

  x.Keys("space");
  EXPECT_NE(x.FindWindow("^Kavrel \\[demo\\.fli\\]$", 3000), 0u);
  std::vector<uint32_t> now = Client();
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return Client() != now; })) << "it does not play on";
  x.Keys("alt+F4");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
}

// Alt+P and the items' letters, as a person uses the menu: Pause, Last
// frame, First frame, Next frame, Faster; then Ctrl+Q quits, and the speed
// is in the session's settings, where the next run finds it.
TEST_F(RealWindowKeys, ThePlayMenuByItsMnemonicsAndCtrlQ) {
  auto title = [&] { return x.Run("xdotool getwindowname " + std::to_string(win)); };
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
    EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return Client() == pictures[st.picture - 1]; }))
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
