// SPDX-License-Identifier: MIT
// Playback by key and by the Play menu through the real WinMain: the frame
// commands, with the picture, the title, the timer and the menu's check mark
// and greyed items after each; the pause together with minimize and the
// About box; the pace and its speed, chosen in the menu or by KAVREL_SPEED,
// and what is remembered; the keys that open and close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "fixture.h"
#include "host/testing.h"
#include "probe.h"

using fixture::InChild;
using fixture::KColour;
using host::Event;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {

constexpr int kW = fixture::kStripsW, kH = fixture::kStripsH, kN = fixture::kStripsN;
constexpr uint16_t kFli = 0xAF11, kFlc = 0xAF12;

std::string gName;  // the file the child plays

// The strips animation (fixture::Strips). An FLC with emptyFrameFirst has an
// empty frame before its first one (oframe1), which a return to the file's
// start must pass over.
std::string StepsFile(uint16_t type, bool emptyFrameFirst = true, int32_t speed = 0) {
  gName = type == kFlc ? "steps.flc" : "steps.fli";
  return fixture::WriteTemp(gName, fixture::Strips(type, speed, emptyFrameFirst));
}

// The client pixels of picture k (1 to kN).
std::vector<uint32_t> Picture(int k) {
  std::vector<uint32_t> px(kW * kH, KColour(0));
  for (int j = 1; j <= k; j++)
    for (int y = 0; y < kH; y++)
      for (int x = 4 * (j - 1); x < 4 * j; x++) px[y * kW + x] = KColour(j);
  return px;
}

bool On(const std::map<UINT, bool> &m, UINT id) {
  auto it = m.find(id);
  return it != m.end() && it->second;
}

// One user action: a key (with its modifiers), a menu command, or ticks of
// playback.
struct Act {
  UINT key = 0, modifiers = 0, menu = 0;
  unsigned ticks = 0;
};
Act K(UINT vk, UINT modifiers = 0) { return {vk, modifiers, 0, 0}; }
Act M(UINT id) { return {0, 0, id, 0}; }
Act T(unsigned n) { return {0, 0, 0, n}; }

void Do(Script &s, const Act &a) {
  if (a.ticks) s.AfterTicks(a.ticks).Call([](const Live &) {});
  else if (a.menu) s.Menu(a.menu);
  else s.Key(a.key, a.modifiers);
}

// Picture k on show, paused or playing.
struct State {
  int picture;
  bool paused;
};

std::string Title(const State &st) {
  std::string title = "Kavrel [" + gName + "]";
  if (st.paused) title += " - frame " + std::to_string(st.picture) + " of 6, paused";
  return title;
}

// The picture and the title; paused: no timer, Pause checked, Next frame and
// Previous frame enabled; playing: the timer, those two greyed.
void Expect(Script &s, const State &want) {
  s.Call([want](const Live &live) {
    EXPECT_TRUE(live.main.pixels == Picture(want.picture)) << "not picture " << want.picture;
    EXPECT_EQ(live.main.title, Title(want));
    EXPECT_EQ(live.timersAlive.empty(), want.paused);
    EXPECT_EQ(On(live.main.checks, IDM_PAUSE), want.paused);
    for (UINT id : {IDM_NEXTFRAME, IDM_PREVFRAME})
      EXPECT_EQ(On(live.main.grayed, id), !want.paused) << id;
    for (UINT id : {IDM_PAUSE, IDM_FIRSTFRAME, IDM_LASTFRAME})
      EXPECT_FALSE(On(live.main.grayed, id)) << id;
  });
}

// Runs the script with the command-line words args, then closes the window;
// every step must have run.
probe::Run PlayAll(Script &s, const std::vector<std::string> &args,
                   const host::headless::Options &o = {}) {
  s.Close();
  probe::Run r = Play(args, s, o);
  EXPECT_FALSE(r.stepsLeft);
  return r;
}

// Each case plays some ticks (ticks 1 to 5 show pictures 2 to 6, tick 6 the
// ring frame, picture 1 again, then 2 to 6 once more) and checks the state
// after each action, by key or by menu.
TEST(PlayMenuAndKeys, FrameCommandsByKeyAndMenu) {
  const struct {
    const char *name;
    unsigned ticks;
    std::vector<std::pair<Act, State>> steps;
  } cases[] = {
      {"right through the ring frame and back to the second", 3,
       {{K(VK_SPACE), {4, true}}, {K(VK_RIGHT), {5, true}}, {K(VK_RIGHT), {6, true}},
        {K(VK_RIGHT), {1, true}}, {K(VK_RIGHT), {2, true}}, {K(VK_RIGHT), {3, true}},
        {K(VK_SPACE), {3, false}}, {T(1), {4, false}}}},
      {"left down to the first, then the last", 2,
       {{K(VK_SPACE), {3, true}}, {K(VK_LEFT), {2, true}}, {K(VK_LEFT), {1, true}},
        {K(VK_LEFT), {6, true}}, {K(VK_LEFT), {5, true}}, {K(VK_SPACE), {5, false}},
        {T(1), {6, false}}}},
      {"left from the ring frame", 5,
       {{K(VK_SPACE), {6, true}}, {K(VK_RIGHT), {1, true}}, {K(VK_LEFT), {6, true}},
        {K(VK_RIGHT), {1, true}}, {K(VK_RIGHT), {2, true}}, {K(VK_SPACE), {2, false}},
        {T(1), {3, false}}}},
      {"left once the loop has come round", 9,
       {{K(VK_SPACE), {4, true}}, {K(VK_LEFT), {3, true}}, {K(VK_LEFT), {2, true}},
        {K(VK_LEFT), {1, true}}, {K(VK_SPACE), {1, false}}, {T(1), {2, false}}}},
      {"home, then steps", 4,
       {{K(VK_SPACE), {5, true}}, {K(VK_HOME), {1, true}}, {K(VK_RIGHT), {2, true}},
        {K(VK_LEFT), {1, true}}, {K(VK_HOME), {1, true}}, {K(VK_SPACE), {1, false}},
        {T(1), {2, false}}}},
      {"other keys do nothing", 1,
       {{K(VK_SPACE), {2, true}}, {K(VK_UP), {2, true}}, {K(VK_DOWN), {2, true}},
        {K('A'), {2, true}}, {K(VK_SPACE), {2, false}}, {T(1), {3, false}}}},
      {"pause, step on and back, by the menu", 2,
       {{M(IDM_PAUSE), {3, true}}, {M(IDM_NEXTFRAME), {4, true}}, {M(IDM_PREVFRAME), {3, true}},
        {M(IDM_LASTFRAME), {6, true}}, {M(IDM_NEXTFRAME), {1, true}},
        {M(IDM_FIRSTFRAME), {1, true}}, {M(IDM_PREVFRAME), {6, true}}, {M(IDM_PAUSE), {6, false}},
        {T(1), {1, false}}}},
      {"End and Home by key, paused", 2,
       {{K(VK_SPACE), {3, true}}, {K(VK_END), {6, true}}, {K(VK_HOME), {1, true}},
        {K(VK_END), {6, true}}, {K(VK_SPACE), {6, false}}}},
      {"while playing, Next and Previous do nothing, Last and First do", 2,
       {{M(IDM_NEXTFRAME), {3, false}}, {M(IDM_PREVFRAME), {3, false}},
        {K(VK_RIGHT), {3, false}}, {K(VK_LEFT), {3, false}}, {M(IDM_LASTFRAME), {6, false}},
        {M(IDM_FIRSTFRAME), {1, false}}, {K(VK_END), {6, false}}}},
      {"after the last frame, playing on shows the first: the ring frame", 1,
       {{K(VK_END), {6, false}}, {T(1), {1, false}}, {T(1), {2, false}}}},
  };
  const struct {
    const char *name;
    uint16_t type;
    bool emptyFrameFirst;
    bool sound = false;  // the FLC with a sound chunk before each frame
  } files[] = {{"FLI", kFli, true}, {"FLC", kFlc, true}, {"FLC, first frame at 128", kFlc, false},
               {"FLC with sound", kFlc, false, true}};
  for (const auto &f : files)
    for (const auto &c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(f.name);
      EXPECT_EQ(0, InChild([&] {
        unsetenv("KAVREL_SPEED");
        std::string file = StepsFile(f.type, f.emptyFrameFirst);
        if (f.sound) file = fixture::WriteTemp(gName, fixture::StripsWithSound());
        Script s;
        s.AfterTicks(c.ticks);
        for (const auto &[act, state] : c.steps) {
          Do(s, act);
          Expect(s, state);
        }
        PlayAll(s, {file});
      }));
    }
}

TEST(PlayMenuAndKeys, PauseHoldsThePictureAndPlayingItMovesOn) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    std::string file = StepsFile(kFli);
    Script s;
    s.AfterTicks(3).Key(VK_HOME);
    Expect(s, {1, false});
    s.AfterTicks(1);
    Expect(s, {2, false});
    s.Key(VK_SPACE).Call([](const Live &live) { EXPECT_EQ(live.ticks, 4u); });
    s.AfterMs(60000);
    Expect(s, {2, true});
    s.Call([](const Live &live) {
      EXPECT_EQ(live.ticks, 4u);  // a minute without one tick
      EXPECT_GE(live.now, 60000u);
    });
    probe::Run r = PlayAll(s, {file});
    EXPECT_EQ(r.ticks, 4u);
  }));
}

TEST(PlayMenuAndKeys, AFileOpenedWhilePausedPlays) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    std::string flc = StepsFile(kFlc), fli = StepsFile(kFli);
    Script s;
    s.AfterTicks(2).Key(VK_SPACE);
    Expect(s, {3, true});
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

// Without a file the frame commands and the speed's are greyed, and neither
// their keys nor their menu items do anything (the speed, which the title
// would show, stays as remembered).
TEST(PlayMenuAndKeys, WithoutAFileTheFrameCommandsDoNothing) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    Script s;
    s.EnterMenu();
    for (const Act &a : {K(VK_SPACE), K(VK_RIGHT), K(VK_LEFT), K(VK_HOME), K(VK_END), K(VK_SPACE),
                         K(VK_OEM_4), K(VK_OEM_6), K(VK_OEM_6), M(IDM_PAUSE), M(IDM_NEXTFRAME),
                         M(IDM_PREVFRAME), M(IDM_FIRSTFRAME), M(IDM_LASTFRAME), M(IDM_SLOWER),
                         M(IDM_FASTER)})
      Do(s, a);
    probe::Run r = PlayAll(s, {});
    EXPECT_EQ(r.main.title, "Kavrel");
    EXPECT_TRUE(r.timersAlive.empty());
    EXPECT_EQ(r.Count(WM_KEYDOWN), 9u);
    EXPECT_EQ(r.settings.count("Play/Speed"), 0u);
    for (UINT id : {IDM_PAUSE, IDM_NEXTFRAME, IDM_PREVFRAME, IDM_FIRSTFRAME, IDM_LASTFRAME,
                    IDM_SLOWER, IDM_FASTER})
      EXPECT_TRUE(r.main.grayed[id]) << id;
    EXPECT_FALSE(r.main.grayed[IDM_FILEPACE]);
    EXPECT_EQ(r.exitCode, 0);
  }));
}

// A pause outlasts the stops for minimize and the About box, and a key
// cannot play on while they hold.
TEST(PlayMenuAndKeys, PauseWithMinimizeAndTheAboutBox) {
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
           EXPECT_EQ(live.main.title, Title({3, true}));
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
      unsetenv("KAVREL_SPEED");
      std::string file = StepsFile(kFli);
      Script s;
      s.AfterTicks(2);
      c.run(s);
      if (c.pausedAfter) {
        s.AfterMs(1000);
        Expect(s, {3, true});
        s.Key(VK_SPACE);
      }
      s.Call([](const Live &live) { EXPECT_FALSE(live.timersAlive.empty()); });
      s.AfterTicks(1);
      Expect(s, {4, false});
      PlayAll(s, {file});
    }));
  }
}

// The pace items are radio items; Slower and Faster halve and double the
// pace between 1/8x and 8x, greyed at the ends, the title naming the speed.
// The file asks for 100 ms a frame.
TEST(PlayMenuAndKeys, PaceAndSpeed) {
  const struct {
    const char *name;
    std::vector<Act> acts;
    bool filePace;
    const char *suffix;
    UINT period;  // of the playback timer, ms
  } cases[] = {
      {"classic, 1x", {}, false, "", 1},
      {"file's own speed", {M(IDM_FILEPACE)}, true, "", 100},
      {"file's speed, back to classic", {M(IDM_FILEPACE), M(IDM_CLASSICPACE)}, false, "", 1},
      {"faster", {K(VK_OEM_6)}, false, " - 2x", 28},
      {"faster three times, and once more", {M(IDM_FASTER), M(IDM_FASTER), M(IDM_FASTER), M(IDM_FASTER)},
       false, " - 8x", 7},
      {"slower", {M(IDM_SLOWER)}, false, " - 1/2x", 110},
      {"slowest, and slower still", {K(VK_OEM_4), K(VK_OEM_4), K(VK_OEM_4), K(VK_OEM_4)}, false,
       " - 1/8x", 440},
      {"file's speed, faster", {M(IDM_FILEPACE), M(IDM_FASTER), M(IDM_FASTER)}, true, " - 4x", 25},
      {"file's speed, slower", {M(IDM_SLOWER), M(IDM_FILEPACE)}, true, " - 1/2x", 200},
      {"slower and faster again", {M(IDM_SLOWER), M(IDM_FASTER)}, false, "", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, InChild([&] {
      unsetenv("KAVREL_SPEED");
      std::string file = StepsFile(kFlc, false, 100);
      Script s;
      s.AfterTicks(1).Call([](const Live &) {});
      for (const Act &a : c.acts) Do(s, a);
      s.EnterMenu().Call([&c](const Live &live) {
        EXPECT_EQ(live.main.title, std::string("Kavrel [steps.flc]") + c.suffix);
        ASSERT_EQ(live.timersAlive.size(), 1u);
        EXPECT_EQ(live.timersAlive[0].elapse, c.period);
        EXPECT_EQ(On(live.main.checks, IDM_FILEPACE), c.filePace);
        EXPECT_EQ(On(live.main.checks, IDM_CLASSICPACE), !c.filePace);
        EXPECT_EQ(On(live.main.grayed, IDM_FASTER), std::string(c.suffix) == " - 8x");
        EXPECT_EQ(On(live.main.grayed, IDM_SLOWER), std::string(c.suffix) == " - 1/8x");
      });
      // Paused, the speed stays in the title; playing on keeps the period.
      s.Key(VK_SPACE).Call([&c](const Live &live) {
        EXPECT_EQ(live.main.title,
                  std::string("Kavrel [steps.flc] - frame 2 of 6, paused") + c.suffix);
      });
      s.Key(VK_SPACE).Call([&c](const Live &live) {
        ASSERT_EQ(live.timersAlive.size(), 1u);
        EXPECT_EQ(live.timersAlive[0].elapse, c.period);
      });
      PlayAll(s, {file});
    }));
  }
}

// 4x at the file's speed of 100 ms: 40 frames a second of the virtual clock.
TEST(PlayMenuAndKeys, TheSpeedIsThePaceOfTheFrames) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    Script s;
    s.Menu(IDM_FILEPACE).Menu(IDM_FASTER).Menu(IDM_FASTER);
    s.StopAfterTicks(201);
    probe::Run r = Play({StepsFile(kFlc, false, 100)}, s);
    EXPECT_NEAR(r.ticks * 1000.0 / double(r.virtualMs), 40.0, 0.5);
  }));
}

// Frames per second of the virtual clock under KAVREL_SPEED, also after the
// timer was stopped and started again by minimize and the pause.
TEST(PlayMenuAndKeys, KavrelSpeedFilePlaysAtTheHeadersSpeed) {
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
      std::string file = fixture::WriteTemp("speed.flc", fixture::Strips(c.type, c.speed, true));
      probe::Run r = Play({file}, s, o);
      EXPECT_FALSE(r.stepsLeft);
      EXPECT_FALSE(r.timedOut);
      ASSERT_EQ(r.timersAlive.size(), 1u);
      EXPECT_EQ(r.timersAlive[0].elapse, c.period);
      EXPECT_NEAR(r.ticks * 1000.0 / double(r.virtualMs), c.fps, 0.001);
    }));
  }
}

// The strips file with each frame's delay word set from `delays` (frame 1
// first, the ring frame last); its frames start at offset 128.
fixture::Bytes WithDelays(fixture::Bytes b, const std::vector<uint16_t> &delays) {
  size_t at = 128;
  for (uint16_t d : delays) {
    b[at + 8] = uint8_t(d), b[at + 9] = uint8_t(d >> 8);
    at += size_t(b[at]) | size_t(b[at + 1]) << 8 | size_t(b[at + 2]) << 16;
  }
  return b;
}

// At the file's own speed each frame shows for its own delay when it has one
// (ms in FLI and FLC), else for the header's speed; the classic pace keeps
// its tick. The timer's period is checked with each picture on show, and the
// virtual time of two loops.
TEST(PlayMenuAndKeys, FrameDelaysAtTheFilesSpeed) {
  // Frames 1 to 6 and the ring frame (which shows picture 1).
  const std::vector<uint16_t> delays{0, 300, 0, 40, 1000, 0, 250};
  const struct {
    const char *name;
    uint16_t type;
    int32_t speed;  // 100 ms in either unit
    std::vector<UINT> menu;
    std::vector<UINT> periods;  // frames 1 to 6, then the ring frame
  } cases[] = {
      {"FLC", 0xAF12, 100, {IDM_FILEPACE}, {100, 300, 100, 40, 1000, 100, 250}},
      {"FLI", 0xAF11, 7, {IDM_FILEPACE}, {100, 300, 100, 40, 1000, 100, 250}},
      {"FLC at 2x", 0xAF12, 100, {IDM_FILEPACE, IDM_FASTER}, {50, 150, 50, 20, 500, 50, 125}},
      {"classic pace", 0xAF12, 100, {}, {1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, InChild([&] {
      unsetenv("KAVREL_SPEED");
      Script s;
      for (UINT id : c.menu) s.Menu(id);
      // Frame 1 (the menu commands come while it shows), then each tick's frame.
      for (size_t k = 0; k < c.periods.size(); ++k) {
        if (k > 0) s.AfterTicks(1);
        s.Call([&c, k](const Live &live) {
          ASSERT_EQ(live.timersAlive.size(), 1u);
          EXPECT_EQ(live.timersAlive[0].elapse, c.periods[k]) << "frame " << k + 1;
        });
      }
      s.StopAfterTicks(2 * 6);
      std::string file = fixture::WriteTemp("delays.flc", WithDelays(fixture::Strips(c.type, c.speed, false), delays));
      host::headless::Options o;
      o.tickMs = 55;
      probe::Run r = Play({file}, s, o);
      EXPECT_FALSE(r.stepsLeft);
      if (!c.menu.empty()) {  // ticks 1 to 7 end frames 1 to 7, ticks 8 to 12 frames 2 to 6 again
        UINT want = 0;
        for (size_t k = 0; k < 12; ++k) want += c.periods[k < 7 ? k : k - 6];
        EXPECT_NEAR(double(r.virtualMs), double(want), 2.0);
      }
    }));
  }
}

// The pace and the speed chosen are what the next run starts with;
// KAVREL_SPEED chooses the pace, at 1x, for its run alone.
TEST(PlayMenuAndKeys, PaceAndSpeedAreRemembered) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    std::string file = StepsFile(kFlc, false, 100);
    Script first;
    first.Menu(IDM_FILEPACE).Key(VK_OEM_4).Close();
    probe::Run r1 = Play({file}, first);
    EXPECT_EQ(r1.settings.at("Play/Pace"), "file");
    EXPECT_EQ(r1.settings.at("Play/Speed"), "-1");

    const struct {
      const char *variable;
      const char *title;
      UINT period;
    } cases[] = {{nullptr, "Kavrel [steps.flc] - 1/2x", 200},
                 {"file", "Kavrel [steps.flc]", 100},
                 {"classic", "Kavrel [steps.flc]", 1}};
    for (const auto &c : cases) {
      SCOPED_TRACE(c.variable ? c.variable : "(unset)");
      if (c.variable) setenv("KAVREL_SPEED", c.variable, 1);
      else unsetenv("KAVREL_SPEED");
      Script s;
      s.AfterTicks(1).Call([&c](const Live &live) {
        EXPECT_EQ(live.main.title, c.title);
        ASSERT_EQ(live.timersAlive.size(), 1u);
        EXPECT_EQ(live.timersAlive[0].elapse, c.period);
      });
      host::headless::Options o;
      o.settings = r1.settings;
      probe::Run r = PlayAll(s, {file}, o);
      EXPECT_EQ(r.settings, r1.settings);  // an override is not remembered
    }
  }));
}

// Ctrl+O opens the dialog, Ctrl+W and Ctrl+Q close the window; without
// Ctrl the letters do nothing.
TEST(PlayMenuAndKeys, CtrlKeysOpenAndClose) {
  const struct {
    UINT key, modifiers;
    bool dialog, closed;
  } cases[] = {{'O', Event::kCtrl, true, false}, {'W', Event::kCtrl, false, true},
               {'Q', Event::kCtrl, false, true}, {'Q', Event::kCtrl | Event::kShift, false, true},
               {'O', 0, false, false},           {'W', 0, false, false},
               {'Q', Event::kShift, false, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(1, char(c.key)) + " " + std::to_string(c.modifiers));
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.AfterTicks(1).Key(c.key, c.modifiers);
      if (c.dialog) s.OnFileDialog().CancelFile();
      s.AfterTicks(1).Close();
      probe::Run r = Play({StepsFile(kFlc, false)}, s);
      EXPECT_EQ(r.fileDialogs.size(), c.dialog ? 1u : 0u);
      EXPECT_EQ(r.exitCode, 0);
      // Closed by the key, the window never saw the script's Close or a
      // second tick.
      EXPECT_EQ(r.ticks, c.closed ? 1u : 2u);
      EXPECT_EQ(r.stepsLeft, c.closed);
    }));
  }
}

// Every key a menu item shows after its tab does that item's command, and
// Open and Exit show theirs.
TEST(PlayMenuAndKeys, EachKeyAMenuShowsDoesItsCommand) {
  const std::map<std::string, Act> named = {
      {"Ctrl+O", K('O', Event::kCtrl)}, {"Ctrl+Q", K('Q', Event::kCtrl)}, {"Space", K(VK_SPACE)},
      {"Right", K(VK_RIGHT)},           {"Left", K(VK_LEFT)},             {"Home", K(VK_HOME)},
      {"End", K(VK_END)},               {"[", K(VK_OEM_4)},               {"]", K(VK_OEM_6)},
      {"PgDn", K(VK_NEXT)},             {"PgUp", K(VK_PRIOR)},            {"F11", K(VK_F11)},
      {"M", K('M')}};
  const MENURES *menu = nullptr;
  for (UINT i = 0; i < resources.count; i++)
    if (resources.resources[i].type == RT_MENU) menu = (const MENURES *)resources.resources[i].data;
  ASSERT_NE(menu, nullptr);
  std::map<UINT, std::string> shown;  // command id -> the key its item shows
  for (UINT p = 0; p < menu->count; p++)
    for (UINT i = 0; i < menu->popups[p].count; i++) {
      const MENUITEMRES &item = menu->popups[p].items[i];
      const char *tab = item.text ? std::strchr(item.text, '\t') : nullptr;
      if (tab) shown[item.id] = tab + 1;
    }
  EXPECT_EQ(shown[IDM_OPEN], "Ctrl+O");
  EXPECT_EQ(shown[IDM_CLOSE], "Ctrl+Q");
  for (const auto &[id, key] : shown) {
    SCOPED_TRACE(key);
    ASSERT_EQ(named.count(key), 1u) << "a key the test does not know";
    EXPECT_EQ(0, InChild([&, id = id, key = key] {
      Script s;
      s.AfterTicks(1);
      Do(s, named.at(key));
      if (id == IDM_OPEN) s.OnFileDialog().CancelFile();
      s.AfterTicks(1).Close();
      probe::Run r = Play({StepsFile(kFlc, false)}, s);
      std::vector<WPARAM> commands;
      for (const auto &m : r.messages)
        if (m.message == WM_COMMAND) commands.push_back(m.wParam);
      EXPECT_EQ(commands, std::vector<WPARAM>{id});
    }));
  }
}

}  // namespace
