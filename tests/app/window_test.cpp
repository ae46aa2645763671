// SPDX-License-Identifier: MIT
// The main window through the real WinMain: loading at creation (and names
// that cannot be opened), size handling in both modes, stopping and
// restarting the playback timer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixture.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {

bool Playing(const Live &live) { return !live.timersAlive.empty(); }

TEST(Window, LoadsTheCommandLineFileAndClosesWithExitCodeZero) {
  EXPECT_EQ(0, InChild([] {
    std::string path = probe::Sample("a.fli");
    Script s;
    s.StopAfterTicks(3);
    probe::Run r = Play({path}, s);
    EXPECT_EQ(r.main.title, "Kavrel [a.fli]");
    EXPECT_EQ(r.main.clientWidth, 320);
    EXPECT_EQ(r.main.clientHeight, 200);
    EXPECT_EQ(r.main.outerWidth, 328);
    EXPECT_EQ(r.main.outerHeight, 246);
    ASSERT_EQ(r.timersAlive.size(), 1u);
    EXPECT_EQ(r.timersAlive[0].id, 1u);
    EXPECT_EQ(r.timersAlive[0].elapse, 1u);
    std::string self = probe::Self();
    EXPECT_EQ(r.debugOutput, (std::vector<std::string>{
                                 path, "Help file: " + self.substr(0, self.rfind('/')) + "/kavrel.hlp"}));
    EXPECT_EQ(r.ticks, 3u);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.Count(WM_DESTROY), 1u);
  }));
}

TEST(Window, WithoutAFileShowsTheEmptyWindow) {
  EXPECT_EQ(0, InChild([] {
    Script s;
    s.Resize(200, 100).Minimize().Restore().Close();
    probe::Run r = Play({}, s);
    EXPECT_EQ(r.main.title, "Kavrel");
    EXPECT_EQ(r.main.clientWidth, 200);  // nothing snaps back without a file
    EXPECT_TRUE(r.timersAlive.empty());
    ASSERT_EQ(r.debugOutput.size(), 1u);  // only where help is
    EXPECT_EQ(r.debugOutput[0].rfind("Help file: /", 0), 0u);
    EXPECT_EQ(r.ticks, 0u);
    EXPECT_EQ(r.exitCode, 0);
  }));
}

TEST(Window, ActualSnapsBackStretchableKeepsTheUsersSize) {
  const struct {
    UINT mode;
    int16_t width, height;
  } cases[] = {{IDM_ACTUAL, 320, 200}, {IDM_STRETCH, 200, 150}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.Menu(c.mode).AfterTicks(1).Resize(200, 150).AfterTicks(2).Minimize().Restore().Close();
      probe::Run r = Play({probe::Sample("a.fli")}, s);
      EXPECT_FALSE(r.stepsLeft);
      EXPECT_EQ(r.main.clientWidth, c.width);
      EXPECT_EQ(r.main.clientHeight, c.height);
    }));
  }
}

TEST(Window, MinimizeStopsPlaybackAndRestoreStartsIt) {
  EXPECT_EQ(0, InChild([] {
    Script s;
    s.AfterTicks(2).Minimize().Call([&](const Live &live) { EXPECT_FALSE(Playing(live)); });
    s.Restore().Call([](const Live &live) { EXPECT_TRUE(Playing(live)); });
    s.AfterTicks(3).Close();
    probe::Run r = Play({probe::Sample("2422.flc")}, s);
    EXPECT_FALSE(r.stepsLeft);
    EXPECT_EQ(r.main.clientWidth, 320);
  }));
}

TEST(Window, LosingTheActivationToAnotherProgramKeepsPlaying) {
  EXPECT_EQ(0, InChild([] {
    Script s;
    s.AfterTicks(1).ActivateOther().AfterTicks(3).Call([](const Live &live) { EXPECT_TRUE(Playing(live)); });
    s.Close();
    probe::Run r = Play({probe::Sample("2422.flc")}, s);
    EXPECT_FALSE(r.stepsLeft);
  }));
}

// The About box stops the timer however it is closed, and closing it
// restarts it.
TEST(Window, AboutBoxPausesPlayback) {
  for (int way = 0; way < 3; way++) {
    SCOPED_TRACE(way);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.AfterTicks(2).Menu(IDM_ABOUT).OnDialog().Call([](const Live &live) {
        EXPECT_FALSE(Playing(live));
        EXPECT_EQ(AboutBoxOpen, 1);
      });
      if (way == 0) s.DialogOk();
      if (way == 1) s.DialogEsc();
      if (way == 2) s.DialogClose();
      s.Call([](const Live &live) {
        EXPECT_TRUE(Playing(live));
        EXPECT_EQ(AboutBoxOpen, 0);
      });
      s.AfterTicks(2).Close();
      probe::Run r = Play({probe::Sample("2422.flc")}, s);
      EXPECT_FALSE(r.stepsLeft);
      EXPECT_EQ(r.dialogs, std::vector<std::string>{"About Kavrel"});
    }));
  }
}

// With nothing loaded the About box stops nothing, and its flag goes when
// the box closes: after a load, neither another program taking the
// activation nor the file-open dialog stops playback.
TEST(Window, AboutBoxWithoutAFileLeavesNoFlagBehind) {
  std::string file = fixture::Counting(16, 8, 3, 4);
  EXPECT_EQ(0, InChild([&] {
    Script s;
    s.Menu(IDM_ABOUT).OnDialog().DialogOk().Call([](const Live &) { EXPECT_EQ(AboutBoxOpen, 0); });
    s.Menu(IDM_OPEN).OnFileDialog().AnswerFile(file);
    s.AfterTicks(2).ActivateOther().Call([](const Live &live) { EXPECT_TRUE(Playing(live)); });
    s.Activate().Menu(IDM_OPEN).OnFileDialog().Call([](const Live &live) { EXPECT_TRUE(Playing(live)); });
    s.CancelFile().AfterTicks(2).Close();
    probe::Run r = Play({}, s);
    EXPECT_FALSE(r.stepsLeft);
    EXPECT_EQ(r.main.title, "Kavrel [" + file.substr(file.rfind('/') + 1) + "]");
  }));
}

// A command-line name that cannot be opened as a regular file, however it
// fails, is reported like a file that is no animation; the empty window
// stays and File > Open plays a file in it. Nobody writes the FIFO: an open
// that waited for a writer would hang here. (A folder plays its animations:
// see files_test.cpp.)
TEST(Window, ACommandLineNameThatCannotBeOpenedLeavesTheEmptyWindow) {
  std::string good = fixture::Counting(16, 8, 3, 4);
  std::string dir = good.substr(0, good.rfind('/'));
  std::string fifo = dir + "/nobody-writes.fli";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string names[] = {dir + "/missing.fli", fifo, "/dev/zero"};
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.OnMessageBox().Call([](const Live &live) {
        EXPECT_EQ(live.main.title, "Kavrel");
        EXPECT_FALSE(Playing(live));
      });
      s.DismissMessageBox().Menu(IDM_OPEN).OnFileDialog().AnswerFile(good);
      s.AfterTicks(2).Call([](const Live &live) { EXPECT_TRUE(Playing(live)); }).Close();
      probe::Run r = Play({name}, s);
      EXPECT_FALSE(r.stepsLeft);
      probe::ExpectOneError(r, "Can't open file '" + name + "'");
      EXPECT_EQ(r.exitCode, 0);
    }));
  }
  unlink(fifo.c_str());
}

TEST(Window, MenuShowsTheCheckMarkOfTheSizeMode) {
  EXPECT_EQ(0, InChild([] {
    std::vector<std::map<UINT, bool>> checks;
    auto look = [&](const Live &live) { checks.push_back(live.main.checks); };
    Script s;
    s.EnterMenu().Call(look).Menu(IDM_STRETCH).Call(look).Menu(IDM_STRETCH).Call(look);
    s.Menu(IDM_ACTUAL).Call(look).Close();
    probe::Run r = Play({}, s);
    ASSERT_EQ(checks.size(), 4u);
    EXPECT_TRUE(checks[0][IDM_ACTUAL]);
    EXPECT_FALSE(checks[0][IDM_STRETCH]);
    EXPECT_FALSE(checks[1][IDM_ACTUAL]);
    EXPECT_TRUE(checks[1][IDM_STRETCH]);
    EXPECT_TRUE(checks[2][IDM_STRETCH]);
    EXPECT_TRUE(checks[3][IDM_ACTUAL]);
    EXPECT_FALSE(checks[3][IDM_STRETCH]);
  }));
}

}  // namespace
