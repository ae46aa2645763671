// The Play menu and its keys through the real WinMain: the frame commands
// with their check mark and greyed items, the pace and its speed with the
// title and the timer, what is remembered for the next run, and the keys
// that open and close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "fixture.h"
#include "pictures.h"
#include "probe.h"

using fixture::InChild;
using host::Event;
using fixture::KColour;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {

// The strips animation (fixture::Strips) as an FLC, with no frame before
// its first.
constexpr int kW = fixture::kStripsW, kH = fixture::kStripsH, kN = fixture::kStripsN;

std::vector<std::vector<uint32_t>> gDecoded;  // the decoder's pictures 1 to kN of the file

std::string StepsFile(int32_t speedMs = 0) {
  const fixture::Bytes b = fixture::Strips(0xAF12, speedMs, false);
  std::string path = fixture::WriteTemp("steps.flc", b);
  int width = 0, height = 0;
  gDecoded = xtest::PlayedPictures(path, 0, &width, &height);
  return path;
}

// Picture k (1 to kN) as the decoder makes it.
std::vector<uint32_t> Picture(int k) {
  if (k < 1 || size_t(k) > gDecoded.size()) {
    ADD_FAILURE() << "the decoder gave no picture " << k;
    return {};
  }
  return gDecoded[k - 1];
}

// One user action: a key (with its modifiers) or a menu command.
struct Act {
  UINT key = 0, modifiers = 0, menu = 0;
};
Act K(UINT vk) { return {vk, 0, 0}; }
Act M(UINT id) { return {0, 0, id}; }

void Do(Script &s, const Act &a) {
  if (a.menu) s.Menu(a.menu);
  else s.Key(a.key, a.modifiers);
}

struct State {
  int picture;
  const char *suffix;  // of the title after "Kavrel [steps.flc]"
  bool paused;
};

void Expect(Script &s, const State &want) {
  s.Call([want](const Live &live) {
    EXPECT_TRUE(live.main.pixels == Picture(want.picture)) << "not picture " << want.picture;
    EXPECT_EQ(live.main.title, std::string("Kavrel [steps.flc]") + want.suffix);
    EXPECT_EQ(live.timersAlive.empty(), want.paused);
    auto at = [&](const std::map<UINT, bool> &m, UINT id) {
      auto it = m.find(id);
      return it != m.end() && it->second;
    };
    EXPECT_EQ(at(live.main.checks, IDM_PAUSE), want.paused);
    for (UINT id : {IDM_NEXTFRAME, IDM_PREVFRAME}) EXPECT_EQ(at(live.main.grayed, id), !want.paused);
    for (UINT id : {IDM_PAUSE, IDM_FIRSTFRAME, IDM_LASTFRAME}) EXPECT_FALSE(at(live.main.grayed, id));
  });
}

// Each case starts after 2 ticks (picture 3 on show) and checks the state
// after every action.
TEST(PlayMenu, FrameCommandsByMenuAndKey) {
  const struct {
    const char *name;
    std::vector<std::pair<Act, State>> steps;
  } cases[] = {
      {"pause, step on and back, by the menu",
       {{M(IDM_PAUSE), {3, " - frame 3 of 6, paused", true}},
        {M(IDM_NEXTFRAME), {4, " - frame 4 of 6, paused", true}},
        {M(IDM_PREVFRAME), {3, " - frame 3 of 6, paused", true}},
        {M(IDM_LASTFRAME), {6, " - frame 6 of 6, paused", true}},
        {M(IDM_NEXTFRAME), {1, " - frame 1 of 6, paused", true}},
        {M(IDM_FIRSTFRAME), {1, " - frame 1 of 6, paused", true}},
        {M(IDM_PREVFRAME), {6, " - frame 6 of 6, paused", true}},
        {M(IDM_PAUSE), {6, "", false}}}},
      {"End and Home by key, paused",
       {{K(VK_SPACE), {3, " - frame 3 of 6, paused", true}},
        {K(VK_END), {6, " - frame 6 of 6, paused", true}},
        {K(VK_HOME), {1, " - frame 1 of 6, paused", true}},
        {K(VK_END), {6, " - frame 6 of 6, paused", true}},
        {K(VK_SPACE), {6, "", false}}}},
      {"while playing, Next and Previous do nothing, Last and First do",
       {{M(IDM_NEXTFRAME), {3, "", false}},
        {M(IDM_PREVFRAME), {3, "", false}},
        {M(IDM_LASTFRAME), {6, "", false}},
        {M(IDM_FIRSTFRAME), {1, "", false}},
        {K(VK_END), {6, "", false}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, InChild([&] {
      unsetenv("KAVREL_SPEED");
      Script s;
      s.AfterTicks(2);
      for (const auto &[act, state] : c.steps) {
        Do(s, act);
        Expect(s, state);
      }
      s.Close();
      probe::Run r = Play({StepsFile()}, s);
      EXPECT_FALSE(r.stepsLeft);
    }));
  }
}

// After the last frame playing on shows the first: the ring frame.
TEST(PlayMenu, LastFrameWhilePlayingGoesOnToTheFirst) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    Script s;
    s.AfterTicks(1).Key(VK_END);
    Expect(s, {6, "", false});
    s.AfterTicks(1);
    Expect(s, {1, "", false});
    s.AfterTicks(1);
    Expect(s, {2, "", false});
    s.Close();
    EXPECT_FALSE(Play({StepsFile()}, s).stepsLeft);
  }));
}

// The pace items are radio items; Slower and Faster halve and double the
// pace between 1/8x and 8x, greyed at the ends, the title naming the speed.
TEST(PlayMenu, PaceAndSpeed) {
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
      Script s;
      s.AfterTicks(1);
      for (const Act &a : c.acts) Do(s, a);
      s.EnterMenu().Call([&c](const Live &live) {
        EXPECT_EQ(live.main.title, std::string("Kavrel [steps.flc]") + c.suffix);
        ASSERT_EQ(live.timersAlive.size(), 1u);
        EXPECT_EQ(live.timersAlive[0].elapse, c.period);
        auto at = [](const std::map<UINT, bool> &m, UINT id) { return m.count(id) && m.at(id); };
        EXPECT_EQ(at(live.main.checks, IDM_FILEPACE), c.filePace);
        EXPECT_EQ(at(live.main.checks, IDM_CLASSICPACE), !c.filePace);
        EXPECT_EQ(at(live.main.grayed, IDM_FASTER), std::string(c.suffix) == " - 8x");
        EXPECT_EQ(at(live.main.grayed, IDM_SLOWER), std::string(c.suffix) == " - 1/8x");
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
      s.Close();
      EXPECT_FALSE(Play({StepsFile(100)}, s).stepsLeft);
    }));
  }
}

// 4x at the file's speed of 100 ms: 40 frames a second of the virtual clock.
TEST(PlayMenu, TheSpeedIsThePaceOfTheFrames) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    Script s;
    s.Menu(IDM_FILEPACE).Menu(IDM_FASTER).Menu(IDM_FASTER);
    s.StopAfterTicks(201);
    probe::Run r = Play({StepsFile(100)}, s);
    EXPECT_NEAR(r.ticks * 1000.0 / double(r.virtualMs), 40.0, 0.5);
  }));
}

// The pace and the speed chosen are what the next run starts with;
// KAVREL_SPEED chooses the pace, at 1x, for its run alone.
TEST(PlayMenu, PaceAndSpeedAreRemembered) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    std::string file = StepsFile(100);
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
      s.Close();
      host::headless::Options o;
      o.settings = r1.settings;
      probe::Run r = Play({file}, s, o);
      EXPECT_FALSE(r.stepsLeft);
      EXPECT_EQ(r.settings, r1.settings);  // an override is not remembered
    }
  }));
}

// Without a file the frame commands are greyed and do nothing.
TEST(PlayMenu, WithoutAFileTheFrameCommandsAreGreyed) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    Script s;
    s.EnterMenu();
    for (UINT id : {IDM_PAUSE, IDM_NEXTFRAME, IDM_PREVFRAME, IDM_FIRSTFRAME, IDM_LASTFRAME}) s.Menu(id);
    s.Close();
    probe::Run r = Play({}, s);
    EXPECT_EQ(r.main.title, "Kavrel");
    EXPECT_TRUE(r.timersAlive.empty());
    for (UINT id : {IDM_PAUSE, IDM_NEXTFRAME, IDM_PREVFRAME, IDM_FIRSTFRAME, IDM_LASTFRAME})
      EXPECT_TRUE(r.main.grayed[id]) << id;
    EXPECT_FALSE(r.main.grayed[IDM_FILEPACE]);
  }));
}

// Ctrl+O opens the dialog, Ctrl+W and Ctrl+Q close the window; without
// Ctrl the letters do nothing.
TEST(PlayMenu, CtrlKeysOpenAndClose) {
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
      probe::Run r = Play({StepsFile()}, s);
      EXPECT_EQ(r.fileDialogs.size(), c.dialog ? 1u : 0u);
      EXPECT_EQ(r.exitCode, 0);
      // Closed by the key, the window never saw the script's Close or a
      // second tick.
      EXPECT_EQ(r.ticks, c.closed ? 1u : 2u);
      EXPECT_EQ(r.stepsLeft, c.closed);
    }));
  }
}

}  // namespace
