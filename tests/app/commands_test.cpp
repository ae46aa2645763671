// SPDX-License-Identifier: MIT
// The menu commands through the real WinMain: Open (its request, playback
// behind it, cancel, names that fail), the help index and the size commands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "fixture.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {


// The dialog lists both kinds first, then each, then all files, and starts
// in the folder of the file playing.
TEST(Open, AsksForAnimationsInTheFolderPlayingAndPlaysOnBehindTheDialog) {
  EXPECT_EQ(0, InChild([] {
    // frames advance (and are painted) while the dialog is up
    int32_t frameAtOpen = 0;
    Script s;
    s.AfterTicks(2).Menu(IDM_OPEN).OnFileDialog().Call([&](const Live &) { frameAtOpen = frame; });
    s.AfterTicks(4).Call([&](const Live &live) {
      EXPECT_EQ(frame, frameAtOpen + 4);
      EXPECT_EQ(probe::Inspect(live.main).wrongPixels, 0);
    });
    s.AnswerFile(probe::Sample("a.fli")).AfterTicks(1).Close();
    probe::Run r = Play({probe::Sample("2422.flc")}, s);
    EXPECT_FALSE(r.stepsLeft);
    ASSERT_EQ(r.fileDialogs.size(), 1u);
    const host::FileDialogRequest &q = r.fileDialogs[0];
    using Filters = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(q.filters, (Filters{{"Animations (*.FLI;*.FLC;*.FLX;*.FLH)", "*.FLI;*.FLC;*.FLX;*.FLH"},
                                  {"Flies (*.FLI)", "*.FLI"},
                                  {"Flics (*.FLC)", "*.FLC"},
                                  {"All files (*.*)", "*.*"}}));
    EXPECT_EQ(q.filterIndex, 1u);
    EXPECT_EQ(q.initialFile, "");
    std::string sample = probe::Sample("2422.flc");
    EXPECT_EQ(q.initialDir, sample.substr(0, sample.rfind('/')));
    EXPECT_EQ(q.title, "");
    EXPECT_EQ(q.maxPath, 128u);
    EXPECT_EQ(r.main.title, "Kavrel [a.fli]");
  }));
}

TEST(Open, CancelChangesNothing) {
  EXPECT_EQ(0, InChild([] {
    std::vector<probe::Shown> seen;
    Script s;
    s.AfterTicks(3).Menu(IDM_OPEN).CancelFile().Call([](const Live &live) {
      EXPECT_EQ(live.main.title, "Kavrel [2422.flc]");
      EXPECT_FALSE(live.timersAlive.empty());
      EXPECT_EQ(bDIBLoaded, 1);
      EXPECT_EQ(achFileName[0], '\0');
      EXPECT_EQ(probe::Inspect(live.main).wrongPixels, 0);
    });
    s.AfterTicks(2).Close();
    probe::Run r = Play({probe::Sample("2422.flc")}, s);
    EXPECT_FALSE(r.stepsLeft);
    EXPECT_TRUE(r.messageBoxes.empty());
  }));
}

// A name that fails in File > Open while a file plays is reported with the
// reason on a second line, and the file plays on, title and all.
TEST(Open, AFailedNameKeepsWhatWasPlaying) {
  std::string playing = fixture::Counting(32, 16, 3, 4);
  std::string junk = fixture::WriteTemp("notes.fli", fixture::Bytes(300, 'x'));
  // A header asking for 16000 x 16000 pixels: more than a surface may take.
  fixture::Bytes huge(128, 0);
  huge[4] = 0x12, huge[5] = 0xAF, huge[8] = 0x80, huge[9] = 0x3E, huge[10] = 0x80, huge[11] = 0x3E;
  std::string large = fixture::WriteTemp("huge.flc", huge);
  std::string locked = fixture::WriteTemp("locked.fli", fixture::Bytes(300, 'x'));
  chmod(locked.c_str(), 0);
  const struct {
    std::string name;
    const char *reason;
  } cases[] = {
      {junk, "Not an FLI or FLC animation"},
      {junk + ".does-not-exist.fli", "No such file or directory"},
      {junk.substr(0, junk.rfind('/')), "Not an FLI or FLC animation"},
      {large, "Too large for the window"},
      {locked, "Permission denied"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reason == std::string("Permission denied") && geteuid() == 0) {
      std::printf("running as root: a file without permissions opens, that case is left out\n");
      continue;
    }
    EXPECT_EQ(0, InChild([&] {
      std::string title = "Kavrel [" + playing.substr(playing.rfind('/') + 1) + "]";
      Script s;
      s.AfterTicks(2).Menu(IDM_OPEN).AnswerFile(c.name).OnMessageBox().DismissMessageBox();
      s.Call([&](const Live &live) {
        EXPECT_EQ(live.main.title, title);
        EXPECT_FALSE(live.timersAlive.empty());
        EXPECT_EQ(bDIBLoaded, 1);
        EXPECT_EQ(std::string(achFileName), playing);
        EXPECT_EQ(probe::Inspect(live.main).wrongPixels, 0);
      });
      s.AfterTicks(3).Call([&](const Live &live) {
        EXPECT_EQ(live.main.title, title);
        EXPECT_EQ(probe::Inspect(live.main).wrongPixels, 0);
      });
      s.Close();
      probe::Run r = Play({playing}, s);
      EXPECT_FALSE(r.stepsLeft);
      probe::ExpectOneError(r, "Can't open file '" + c.name + "'\n" + c.reason);
      EXPECT_EQ(r.exitCode, 0);
    }));
  }
}

// With nothing playing the window stays empty, and the message says why.
TEST(Open, AFailedNameWithNothingPlayingLeavesTheEmptyWindow) {
  EXPECT_EQ(0, InChild([] {
    std::string missing = fixture::WriteTemp("x.fli", {}) + ".gone";
    Script s;
    s.Menu(IDM_OPEN).AnswerFile(missing).OnMessageBox().DismissMessageBox().Close();
    probe::Run r = Play({}, s);
    EXPECT_FALSE(r.stepsLeft);
    probe::ExpectOneError(r, "Can't open file '" + missing + "'\nNo such file or directory");
    EXPECT_EQ(r.main.title, "Kavrel");
    EXPECT_TRUE(r.timersAlive.empty());
  }));
}

TEST(Help, IndexAsksTheViewerForTheHelpFileBesideTheProgram) {
  EXPECT_EQ(0, InChild([] {
    Script s;
    s.Menu(IDM_HELPINDEX).Close();
    probe::Run r = Play({}, s);
    std::string self = probe::Self();
    ASSERT_EQ(r.helpRequests.size(), 1u);
    EXPECT_EQ(r.helpRequests[0].path, self.substr(0, self.rfind('/')) + "/kavrel.hlp");
    EXPECT_EQ(r.helpRequests[0].command, unsigned(HELP_INDEX));
    EXPECT_EQ(r.helpRequests[0].data, 0u);
  }));
}

// After Stretchable and a drag of the border: Actual fits the window again,
// Stretchable leaves it, and without a file Actual only moves the mark.
TEST(SizeCommands, ActualFitsTheWindowStretchableLeavesIt) {
  const struct {
    bool withFile;
    UINT command;
    int16_t width, height;
  } cases[] = {
      {true, IDM_ACTUAL, 320, 200},
      {true, IDM_STRETCH, 250, 100},
      {false, IDM_ACTUAL, 250, 100},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.Menu(IDM_STRETCH).Resize(250, 100).Menu(c.command).EnterMenu().Close();
      std::vector<std::string> args;
      if (c.withFile) args.push_back(probe::Sample("a.fli"));
      probe::Run r = Play(args, s);
      EXPECT_EQ(r.main.clientWidth, c.width);
      EXPECT_EQ(r.main.clientHeight, c.height);
      EXPECT_EQ(wOperation, c.command);
      EXPECT_TRUE(r.main.checks.at(c.command));
    }));
  }
}

}  // namespace
