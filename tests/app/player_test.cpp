// SPDX-License-Identifier: MIT
// The player through the real WinMain: playback order and looping, the
// surface header, the first fit, pictures that get no surface or sit at the
// edges of the window's coordinates, and read errors while playing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "fixture.h"
#include "host/testing.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {

// Which frame of a Counting file the window shows: its pixel (0, 0).
int FrameShown(const Live &live) {
  for (int k = 0; k < 256; k++)
    if (live.main.Pixel(0, 0) == fixture::KColour(k)) return k;
  return -1;
}

struct OrderCase {
  uint16_t frameCount;
  int framesStored;
  std::vector<int> shown;  // after the load, then after each tick
};

TEST(Playback, ReadsFramesInOrderAndLoopsFromTheSecond) {
  const OrderCase cases[] = {
      {3, 4, {1, 2, 3, 4, 2, 3, 4, 2}},
      {1, 2, {1, 2, 2, 2, 2}},
      {0, 2, {1, 2, 2, 2}},
  };
  for (const OrderCase &c : cases) {
    SCOPED_TRACE(c.frameCount);
    std::string file = fixture::Counting(16, 8, c.frameCount, c.framesStored);
    EXPECT_EQ(0, InChild([&] {
      std::vector<int> shown, counters;
      auto look = [&](const Live &live) {
        shown.push_back(FrameShown(live));
        counters.push_back(frame);
      };
      Script s;
      s.Call(look);
      for (size_t i = 1; i < c.shown.size(); i++) s.AfterTicks(1).Call(look);
      s.Close();
      probe::Run r = Play({file}, s);
      EXPECT_FALSE(r.stepsLeft);
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(counters, c.shown);  // frame counts the frame last read
      EXPECT_EQ(r.exitCode, 0);
    }));
  }
}

// A frame_count of 65535 still loops: the counter must pass it.
TEST(Playback, LoopsWithTheLargestFrameCount) {
  std::string file = fixture::Counting(8, 2, 65535, 2);
  EXPECT_EQ(0, InChild([&] {
    std::strcpy(achFileName, file.c_str());
    for (long i = 0; i < 65536; i++) ASSERT_EQ(ReadDIB(0), 1);
    EXPECT_EQ(frame, 65536);
    BYTE *bits = (BYTE *)GlobalLock(hDIBInfo);
    bits[1064] = 0;  // so that the next read must write the pixel again
    ASSERT_EQ(ReadDIB(0), 1);
    EXPECT_EQ(frame, 2);
    EXPECT_EQ(bits[1064], 2);  // frame 2 again, not an empty frame past the end
    CleanUp(0);
  }));
}

TEST(Player, SurfaceHeaderAndTheTwoFitsOfALoad) {
  std::string file = fixture::Counting(100, 80, 1, 2);
  EXPECT_EQ(0, InChild([&] {
    BITMAPINFOHEADER bi{};
    DWORD blockSize = 0, offBits = 0;
    Script s;
    s.Call([&](const Live &) {
      bi = *(const BITMAPINFOHEADER *)GlobalLock(hDIBInfo);
      GlobalUnlock(hDIBInfo);
      blockSize = GlobalSize(hDIBInfo);
      offBits = dwOffBits;
    });
    s.Close();
    probe::Run r = Play({file}, s);
    EXPECT_EQ(bi.biSize, 40u);
    EXPECT_EQ(bi.biWidth, 104);
    EXPECT_EQ(bi.biHeight, 80);
    EXPECT_EQ(bi.biPlanes, 1);
    EXPECT_EQ(bi.biBitCount, 8);
    EXPECT_EQ(bi.biCompression, 0u);
    EXPECT_EQ(bi.biSizeImage, 8320u);
    EXPECT_EQ(bi.biXPelsPerMeter, 1);
    EXPECT_EQ(bi.biYPelsPerMeter, 1);
    EXPECT_EQ(bi.biClrUsed, 256u);
    EXPECT_EQ(bi.biClrImportant, 256u);
    EXPECT_EQ(blockSize, 9384u);
    EXPECT_EQ(offBits, 1064u);
    // InitDIB fits the stride, the nested size message of Actual the width.
    std::vector<probe::Size> sizes = probe::SizeMessages(r);
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], (probe::Size{104, 80}));
    EXPECT_EQ(sizes[1], (probe::Size{100, 80}));
    EXPECT_EQ(r.main.clientWidth, 100);
    EXPECT_EQ(r.main.clientHeight, 80);
  }));
}

// A picture too large for a surface, or for the window's 16-bit coordinates,
// is refused like a file that is no animation: nothing stays open.
TEST(Player, PicturesThatGetNoSurfaceAreRefused) {
  const struct {
    uint16_t width, height;
  } cases[] = {{32760, 32760}, {65535, 1}, {40000, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    std::string file = fixture::WriteTemp("big.fli", fixture::Fli(c.width, c.height, 1, {{}, {}}));
    EXPECT_EQ(0, InChild([&] {
      unsigned before = host::GlobalBlocksInUse();
      Script s;
      s.OnMessageBox().DismissMessageBox().Call([&](const Live &) {
        EXPECT_EQ(host::GlobalBlocksInUse(), before);
        EXPECT_EQ(bDIBLoaded, 0);
        EXPECT_EQ(fh, nullptr);
        EXPECT_EQ(hDIBInfo, 0);
      });
      s.Close();
      probe::Run r = Play({file}, s);
      ASSERT_EQ(r.messageBoxes.size(), 1u);
      EXPECT_EQ(r.messageBoxes[0].text, "Can't open file '" + file + "'");
      EXPECT_EQ(r.main.title, "Kavrel");
      EXPECT_TRUE(r.timersAlive.empty());
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_FALSE(r.stepsLeft);
    }));
  }
}

// Widths and heights at the edges of the window's signed 16-bit coordinates,
// in both size modes (run under the sanitizers, this is where a row of 32768
// or an empty client area would show). A picture plays when its row,
// eight(width), and its fitted window stay within them: the frame adds 8
// columns and 46 rows. Any other is refused like a file that cannot be
// opened.
TEST(Player, SizesAtTheEdgesPlayOrAreRefused) {
  struct Case {
    uint16_t width, height;
    bool plays;
  };
  std::vector<Case> cases = {{32752, 1, true}, {32753, 1, false}, {1, 32721, true}, {1, 32722, false}};
  const uint16_t sides[] = {0, 1, 32761, 32767, 65535};
  for (uint16_t w : sides)
    for (uint16_t h : sides) cases.push_back({w, h, w <= 1 && h <= 1});
  for (const Case &c : cases) {
    bool plays = c.plays;
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::string file = fixture::WriteTemp("edge.fli", fixture::Fli(c.width, c.height, 1, {{}, {}}));
    EXPECT_EQ(0, InChild([&] {
      Script s;
      if (plays)
        s.AfterTicks(1).Menu(IDM_STRETCH).Resize(40, 30).AfterTicks(2).Menu(IDM_ACTUAL).AfterTicks(1);
      else
        s.OnMessageBox().DismissMessageBox();
      s.Close();
      // A screen as large as the coordinates go, so that no picture is
      // scaled down to fit it.
      host::headless::Options o;
      o.screen = RECT{0, 0, 32767, 32767};
      probe::Run r = Play({file}, s, o);
      EXPECT_FALSE(r.stepsLeft);
      EXPECT_EQ(r.exitCode, 0);
      if (plays) {
        EXPECT_TRUE(r.messageBoxes.empty());
        EXPECT_EQ(r.main.title, "Kavrel [edge.fli]");
        EXPECT_EQ(r.main.clientWidth, c.width);
        EXPECT_EQ(r.main.clientHeight, c.height);
      } else {
        ASSERT_EQ(r.messageBoxes.size(), 1u);
        EXPECT_EQ(r.messageBoxes[0].text, "Can't open file '" + file + "'");
        EXPECT_EQ(r.main.title, "Kavrel");
      }
    }));
  }
}

// A frame that cannot be read (the header or the body read fails) ends
// playback with a message, and the window goes on without a file: the title
// and the background are already back behind the message, all is released,
// and File > Open plays again.
TEST(Playback, AReadErrorStopsPlaybackAndKeepsTheWindow) {
  std::string file = fixture::Counting(32, 16, 3, 4);
  for (unsigned long after : {0ul, 1ul}) {
    SCOPED_TRACE(after);
    EXPECT_EQ(0, InChild([&] {
      unsigned before = host::GlobalBlocksInUse();
      Script s;
      s.AfterTicks(2).Call([&](const Live &) { host::FailDosReads(after, EIO); });
      s.OnMessageBox().Call([&](const Live &live) {
        host::FailDosReads(0, 0);
        EXPECT_TRUE(live.timersAlive.empty());
        EXPECT_EQ(bDIBLoaded, 0);
        EXPECT_EQ(fh, nullptr);
        EXPECT_EQ(hDIBInfo, 0);
        EXPECT_EQ(host::GlobalBlocksInUse(), before);
        EXPECT_EQ(live.main.title, "Kavrel");
        EXPECT_TRUE(live.main.pixels == probe::EmptyWindow(live.main.clientWidth, live.main.clientHeight));
      });
      s.DismissMessageBox().Menu(IDM_OPEN).OnFileDialog().AnswerFile(file);
      s.AfterTicks(2).Call([](const Live &live) { EXPECT_FALSE(live.timersAlive.empty()); }).Close();
      probe::Run r = Play({file}, s);
      EXPECT_FALSE(r.stepsLeft);
      probe::ExpectOneError(r, "Can't read frame");
      EXPECT_EQ(r.exitCode, 0);
    }));
  }
}

// An empty picture plays without drawing anything and without a fault.
TEST(Player, EmptyPicturePlays) {
  std::string file = fixture::WriteTemp("empty.fli", fixture::Fli(0, 0, 1, {{}, {}}));
  for (UINT mode : {IDM_ACTUAL, IDM_STRETCH}) {
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.Menu(mode).StopAfterTicks(5);
      probe::Run r = Play({file}, s);
      EXPECT_EQ(r.ticks, 5u);
      EXPECT_TRUE(r.messageBoxes.empty());
      EXPECT_EQ(r.main.title, "Kavrel [empty.fli]");
    }));
  }
}

}  // namespace
