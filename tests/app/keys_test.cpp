// The keys of the main window through the real WinMain: Space pauses and
// plays on, Right and Left step while paused, Home goes back to the first
// frame; the title while paused; the pause together with minimize and the
// About box; and the pace of KAVREL_SPEED=file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.h"
#include "host/testing.h"
#include "probe.h"

using fixture::InChild;
using fixture::KColour;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {

// The strips animation (fixture::Strips): an FLC has an empty frame before
// its first one (oframe1), which a return to the file's start must pass over.
constexpr int kW = fixture::kStripsW, kH = fixture::kStripsH, kN = fixture::kStripsN;
constexpr uint16_t kFli = 0xAF11, kFlc = 0xAF12;

fixture::Bytes Steps(uint16_t type, int32_t speed = 0) { return fixture::Strips(type, speed, true); }

std::string gName;  // the file the child plays

std::string StepsFile(uint16_t type) {
  gName = type == kFlc ? "steps.flc" : "steps.fli";
  return fixture::WriteTemp(gName, Steps(type));
}

// The client pixels of picture k (1 to kN).
std::vector<uint32_t> Picture(int k) {
  std::vector<uint32_t> px(kW * kH, KColour(0));
  for (int j = 1; j <= k; j++)
    for (int y = 0; y < kH; y++)
      for (int x = 4 * (j - 1); x < 4 * j; x++) px[y * kW + x] = KColour(j);
  return px;
}

std::string PausedTitle(int k) {
  return "Kavrel [" + gName + "] - frame " + std::to_string(k) + " of 6, paused";
}

// Picture k on show; paused (title and no timer) or playing.
void Expect(Script &s, int k, bool paused) {
  s.Call([k, paused](const Live &live) {
    EXPECT_TRUE(live.main.pixels == Picture(k)) << "not picture " << k;
    EXPECT_EQ(live.main.title, paused ? PausedTitle(k) : "Kavrel [" + gName + "]");
    EXPECT_EQ(live.timersAlive.empty(), paused);
  });
}

// Runs the script with the command-line words args, then closes the window;
// every step must have run.
probe::Run PlayAll(Script &s, const std::vector<std::string> &args) {
  s.Close();
  probe::Run r = Play(args, s);
  EXPECT_FALSE(r.stepsLeft);
  return r;
}

struct Key {
  UINT vk;
  int picture;  // the picture on show after it
};

// Each case pauses after some ticks, presses keys, and plays on; the next
// tick then shows the picture after the last one.
TEST(Keys, RightLeftAndHomeWhilePaused) {
  const struct {
    const char *name;
    unsigned ticks;
    std::vector<Key> keys;
  } cases[] = {
      {"right through the ring frame and back to the second", 3,
       {{VK_RIGHT, 5}, {VK_RIGHT, 6}, {VK_RIGHT, 1}, {VK_RIGHT, 2}, {VK_RIGHT, 3}}},
      {"left down to the first, then the last", 2,
       {{VK_LEFT, 2}, {VK_LEFT, 1}, {VK_LEFT, 6}, {VK_LEFT, 5}}},
      {"left from the ring frame", 5, {{VK_RIGHT, 1}, {VK_LEFT, 6}, {VK_RIGHT, 1}, {VK_RIGHT, 2}}},
      {"left once the loop has come round", 9, {{VK_LEFT, 3}, {VK_LEFT, 2}, {VK_LEFT, 1}}},
      {"home, then steps", 4, {{VK_HOME, 1}, {VK_RIGHT, 2}, {VK_LEFT, 1}, {VK_HOME, 1}}},
      {"other keys do nothing", 1, {{VK_UP, 2}, {VK_DOWN, 2}, {'A', 2}}},
  };
  for (uint16_t type : {kFli, kFlc})
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(type == kFlc ? "FLC" : "FLI");
    EXPECT_EQ(0, InChild([&] {
      std::string file = StepsFile(type);
      Script s;
      // Frames 1 to 7 (the ring frame, showing picture 1), then 2 to 7 again.
      int frame = int(c.ticks) + 1;
      while (frame > kN + 1) frame -= kN;
      int paused = frame == kN + 1 ? 1 : frame;
      s.AfterTicks(c.ticks).Key(VK_SPACE);
      Expect(s, paused, true);
      int last = paused;
      for (const Key &k : c.keys) {
        s.Key(k.vk);
        Expect(s, k.picture, true);
        last = k.picture;
      }
      s.Key(VK_SPACE);
      Expect(s, last, false);
      s.AfterTicks(1);
      Expect(s, last % kN + 1, false);
      PlayAll(s, {file});
    }));
  }
}

TEST(Keys, PauseHoldsThePictureAndPlayingItMovesOn) {
  EXPECT_EQ(0, InChild([] {
    Script s;
    // Playing, Right and Left do nothing; Home shows the first frame and
    // playback goes on from there.
    s.AfterTicks(3).Key(VK_RIGHT).Key(VK_LEFT);
    Expect(s, 4, false);
    s.Key(VK_HOME);
    Expect(s, 1, false);
    s.AfterTicks(1);
    Expect(s, 2, false);
    s.Key(VK_SPACE).Call([](const Live &live) { EXPECT_EQ(live.ticks, 4u); });
    s.AfterMs(60000);
    Expect(s, 2, true);
    s.Call([](const Live &live) {
      EXPECT_EQ(live.ticks, 4u);  // a minute without one tick
      EXPECT_GE(live.now, 60000u);
    });
    probe::Run r = PlayAll(s, {StepsFile(kFli)});
    EXPECT_EQ(r.ticks, 4u);
  }));
}

TEST(Keys, AFileOpenedWhilePausedPlays) {
  EXPECT_EQ(0, InChild([] {
    std::string flc = StepsFile(kFlc), fli = StepsFile(kFli);
    Script s;
    s.AfterTicks(2).Key(VK_SPACE);
    Expect(s, 3, true);
    s.Menu(IDM_OPEN).OnFileDialog().AnswerFile(flc);
    s.Call([](const Live &live) {
      EXPECT_EQ(live.main.title, "Kavrel [steps.flc]");
      EXPECT_FALSE(live.timersAlive.empty());
    });
    s.AfterTicks(1).Key(VK_SPACE).Call([](const Live &live) {
      EXPECT_EQ(live.main.title, "Kavrel [steps.flc] - frame 2 of 6, paused");
    });
    PlayAll(s, {fli});
  }));
}

TEST(Keys, WithoutAFileTheKeysDoNothing) {
  EXPECT_EQ(0, InChild([] {
    Script s;
    for (UINT vk : {VK_SPACE, VK_RIGHT, VK_LEFT, VK_HOME, VK_SPACE}) s.Key(vk);
    probe::Run r = PlayAll(s, {});
    EXPECT_EQ(r.main.title, "Kavrel");
    EXPECT_TRUE(r.timersAlive.empty());
    EXPECT_EQ(r.Count(WM_KEYDOWN), 5u);
    EXPECT_EQ(r.exitCode, 0);
  }));
}

// A pause outlasts the stops for minimize and the About box, and a key
// cannot play on while they hold.
TEST(Keys, PauseWithMinimizeAndTheAboutBox) {
  const struct {
    const char *name;
    std::function<void(Script &)> run;
    bool pausedAfter;
  } cases[] = {
      {"paused, minimized, restored", [](Script &s) { s.Key(VK_SPACE).Minimize().Restore(); }, true},
      {"paused, About box", [](Script &s) { s.Key(VK_SPACE).Menu(IDM_ABOUT).OnDialog().DialogOk(); },
       true},
      {"Space in the About box does not reach the window",
       [](Script &s) { s.Menu(IDM_ABOUT).OnDialog().Key(VK_SPACE).DialogEsc(); }, false},
      {"Space to a minimized window does not reach it",
       [](Script &s) { s.Minimize().Key(VK_SPACE).Restore(); }, false},
      // A key that reached a minimized window anyway: playing on leaves the
      // timer to the restore.
      {"minimized, paused and played on by messages",
       [](Script &s) {
         s.Minimize().Call([](const Live &live) {
           SendMessage(live.main.hwnd, WM_KEYDOWN, VK_SPACE, 1);
           EXPECT_EQ(live.main.title, PausedTitle(3));
           SendMessage(live.main.hwnd, WM_KEYDOWN, VK_SPACE, 1);
           EXPECT_TRUE(host::LiveTimers().empty());
         });
         s.Restore();
       },
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.AfterTicks(2);
      c.run(s);
      if (c.pausedAfter) {
        s.AfterMs(1000);
        Expect(s, 3, true);
        s.Key(VK_SPACE);
      }
      s.Call([](const Live &live) { EXPECT_FALSE(live.timersAlive.empty()); });
      s.AfterTicks(1);
      Expect(s, 4, false);
      PlayAll(s, {StepsFile(kFli)});
    }));
  }
}

// Frames per second of the virtual clock, also after the timer was stopped
// and started again by minimize and the pause.
TEST(Keys, KavrelSpeedFilePlaysAtTheHeadersSpeed) {
  const struct {
    const char *name;
    uint16_t type;
    int32_t speed;
    const char *variable;  // KAVREL_SPEED, or NULL for none
    UINT period;  // the timer's period in ms
    double fps;
    unsigned tick = 55;  // KAVREL_TICK_MS
  } cases[] = {
      {"FLC, 171 ms", 0xAF12, 171, "file", 171, 1000.0 / 171},
      {"FLI, 5/70 s", 0xAF11, 5, "file", 71, 1000.0 / 71},
      {"FLC, 171 ms on a tick of 0", 0xAF12, 171, "file", 171, 1000.0 / 171, 0},
      {"FLI, the largest speed", 0xAF11, 0x7FFFFFFF, "file", 65535, 1000.0 / 65535},
      {"FLI, the smallest speed", 0xAF11, int32_t(0x80000000), "file", 1, 1000.0 / 55},
      {"FLC, without the variable", 0xAF12, 171, nullptr, 1, 1000.0 / 55},
      {"FLC, another value of the variable", 0xAF12, 171, "File", 1, 1000.0 / 55},
      {"FLC, speed 0", 0xAF12, 0, "file", 1, 1000.0 / 55},
      {"FLC, speed below 0", 0xAF12, -40, "file", 1, 1000.0 / 55},
      {"FLC, a period beyond the timer's", 0xAF12, 100000, "file", 65535, 1000.0 / 65535},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, InChild([&] {
      if (c.variable) setenv("KAVREL_SPEED", c.variable, 1);
      else unsetenv("KAVREL_SPEED");
      Script s;
      auto period = [&c](const Live &live) {
        ASSERT_EQ(live.timersAlive.size(), 1u);
        EXPECT_EQ(live.timersAlive[0].elapse, c.period);
      };
      s.AfterTicks(5).Minimize().Restore().Call(period);
      s.AfterTicks(5).Key(VK_SPACE).Key(VK_SPACE).Call(period);
      s.StopAfterTicks(40);
      host::headless::Options o;
      o.maxVirtualMs = 4000000;
      o.tickMs = c.tick;
      probe::Run r = Play({fixture::WriteTemp("speed.flc", Steps(c.type, c.speed))}, s, o);
      EXPECT_FALSE(r.stepsLeft);
      EXPECT_FALSE(r.timedOut);
      ASSERT_EQ(r.timersAlive.size(), 1u);
      EXPECT_EQ(r.timersAlive[0].elapse, c.period);
      EXPECT_NEAR(r.ticks * 1000.0 / double(r.virtualMs), c.fps, 0.001);
    }));
  }
}

}  // namespace
