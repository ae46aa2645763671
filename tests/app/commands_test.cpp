// The menu commands through the real WinMain: Open (its request, playback
// behind it, cancel, names that fail), the help index and the size commands.
#include <gtest/gtest.h>

#include "fixture.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {


TEST(Open, AsksForFliFilesAndPlaysOnBehindTheDialog) {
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
    EXPECT_EQ(q.filters, (Filters{{"Flies (*.FLI)", "*.FLI"}, {"Flics (*.FLC)", "*.FLC"}}));
    EXPECT_EQ(q.filterIndex, 1u);
    EXPECT_EQ(q.initialFile, "");
    EXPECT_EQ(q.initialDir, "");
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

// A name that fails in File > Open, whatever the reason, is reported and the
// window goes on without a file: the old animation is released, and the
// title and client area are the empty window's again, already behind the
// message.
TEST(Open, AFailedNameIsReportedAndLeavesTheEmptyWindow) {
  std::string playing = fixture::Counting(32, 16, 3, 4);
  std::string junk = fixture::WriteTemp("notes.fli", fixture::Bytes(300, 'x'));
  const std::string names[] = {junk, junk + ".does-not-exist.fli", junk.substr(0, junk.rfind('/'))};
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(0, InChild([&] {
      unsigned before = host::GlobalBlocksInUse();
      auto empty = [&](const Live &live) {
        EXPECT_EQ(live.main.title, "Kavrel");
        EXPECT_EQ(live.main.clientWidth, 32);
        EXPECT_TRUE(live.main.pixels == probe::EmptyWindow(32, live.main.clientHeight));
      };
      Script s;
      s.AfterTicks(2).Menu(IDM_OPEN).AnswerFile(name).OnMessageBox().Call(empty).DismissMessageBox();
      s.Call([&](const Live &live) {
        empty(live);
        EXPECT_TRUE(live.timersAlive.empty());
        EXPECT_EQ(bDIBLoaded, 0);
        EXPECT_EQ(fh, nullptr);
        EXPECT_EQ(hDIBInfo, 0);
        EXPECT_EQ(hPalette, 0);
        EXPECT_EQ(hPalHeader, 0);
        EXPECT_EQ(host::GlobalBlocksInUse(), before);
      });
      s.Close();
      probe::Run r = Play({playing}, s);
      EXPECT_FALSE(r.stepsLeft);
      probe::ExpectOneError(r, "Can't open file '" + name + "'");
      EXPECT_EQ(r.exitCode, 0);
    }));
  }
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
