// SPDX-License-Identifier: MIT
// Painting through the real window: what each mode repaints after a frame,
// palette changes, the clamps of the actual-size paint, and paint failures.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"
#include "host/testing.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {

const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;

// Frame 1: index 1 red everywhere. Frame 2: index 1 turns green and the
// block of columns 10-11, rows 5-6 is written.
std::string PaletteThenBlock() {
  auto with = [](uint32_t one) { return fixture::Palette([one](int i) { return i == 1 ? one : 0; }); };
  return fixture::WriteTemp(
      "palette_block.fli",
      fixture::Fli(32, 16, 2,
                   {{with(kRed), fixture::Fill(32, 16, 1)}, {with(kGreen), fixture::Block(10, 5, 2, 2, 1)}}));
}

// Frame 1: index 1 red, index 2 green, index 1 everywhere; frame 2 writes
// one pixel; frame 3 the block of columns 10-11, rows 5-6, in index 1.
std::string ThreeFrames() {
  auto colours = fixture::Palette([](int i) { return i == 1 ? kRed : i == 2 ? kGreen : 0; });
  return fixture::WriteTemp(
      "three_frames.fli",
      fixture::Fli(32, 16, 3,
                   {{colours, fixture::Fill(32, 16, 1)},
                    {fixture::Block(0, 0, 1, 1, 1)},
                    {fixture::Block(10, 5, 2, 2, 1)}}));
}

// Sets every surface pixel to index 2 without telling the program.
void TurnSurfaceGreen() {
  BYTE *bits = (BYTE *)GlobalLock(hDIBInfo);
  memset(bits + dwOffBits, 2, ((const BITMAPINFOHEADER *)bits)->biSizeImage);
  GlobalUnlock(hDIBInfo);
}

// Before frame 3 the surface is turned green behind the program's back, so
// the client area shows which part the frame had repainted.
TEST(Paint, ActualRepaintsTheDirtyRectangleWithItsMarginStretchedEverything) {
  std::string file = ThreeFrames();
  const struct {
    UINT mode;
    uint32_t outside;
  } cases[] = {{IDM_ACTUAL, kRed}, {IDM_STRETCH, kGreen}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.Menu(c.mode).AfterTicks(1).Call([&](const Live &) { TurnSurfaceGreen(); });
      s.AfterTicks(1).Call([&](const Live &live) {
        EXPECT_EQ(live.main.clientWidth, 32);
        for (int y = 4; y <= 6; y++)
          for (int x = 9; x <= 11; x++) {
            bool block = x >= 10 && y >= 5;  // else the margin
            EXPECT_EQ(live.main.Pixel(x, y), block ? kRed : kGreen) << x << "," << y;
          }
        for (auto [x, y] : {std::pair{8, 5}, {13, 5}, {10, 3}, {10, 8}, {0, 0}, {31, 15}})
          EXPECT_EQ(live.main.Pixel(x, y), c.outside) << x << "," << y;
      });
      s.Close();
      probe::Run r = Play({file}, s);
      EXPECT_FALSE(r.stepsLeft);
    }));
  }
}

// A frame that changes the palette shows the new colours over the whole
// picture in both modes, not only inside its dirty rectangle, and the palette
// objects are built again from the new colour table.
TEST(Paint, APaletteChangeRecoloursTheWholePicture) {
  std::string file = PaletteThenBlock();
  for (UINT mode : {IDM_ACTUAL, IDM_STRETCH}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.Menu(mode).AfterTicks(1).Call([&](const Live &live) {
        for (auto [x, y] : {std::pair{10, 5}, {9, 4}, {8, 5}, {13, 5}, {0, 0}, {31, 15}})
          EXPECT_EQ(live.main.Pixel(x, y), kGreen) << x << "," << y;
        EXPECT_NE(hPalette, 0);
        EXPECT_NE(hPalHeader, 0);
      });
      s.Close();
      probe::Run r = Play({file}, s);
      EXPECT_FALSE(r.stepsLeft);
    }));
  }
}

// Another window's palette change repaints the whole client area; the
// window's own does nothing. The surface is turned green behind the program's
// back first, so the client area shows whether it was repainted.
TEST(Paint, PaletteChangedByAnotherWindowRepaintsEverything) {
  std::string file = ThreeFrames();
  for (bool own : {false, true}) {
    SCOPED_TRACE(own);
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.AfterTicks(1).Call([&](const Live &live) {
        KillTimer(live.main.hwnd, 1);  // hold frame 2
        ASSERT_EQ(live.main.Pixel(0, 0), kRed);
        TurnSurfaceGreen();
        SendMessage(live.main.hwnd, WM_PALETTECHANGED, own ? live.main.hwnd : HWND(999), 0);
      });
      s.EnterMenu();  // lets the program paint before the next look
      s.Call([&](const Live &live) {
        EXPECT_EQ(live.main.Pixel(0, 0), own ? kRed : kGreen);
        EXPECT_EQ(live.main.Pixel(31, 15), own ? kRed : kGreen);
      });
      s.Close();
      probe::Run r = Play({file}, s);
      EXPECT_FALSE(r.stepsLeft);
    }));
  }
}

TEST(Paint, PaletteObjectsAreDiscardedByAPaletteChunkAndRebuiltAtThePaint) {
  std::string file = PaletteThenBlock();
  EXPECT_EQ(0, InChild([&] {
    strcpy(achFileName, file.c_str());
    ASSERT_EQ(ReadDIB(0), 1);
    const BYTE *bits = (const BYTE *)GlobalLock(hDIBInfo);
    hPalette = MAKEDIBPALETTE(bits);
    hPalHeader = MAKEINDEXHEADER(bits);
    ASSERT_NE(hPalette, 0);
    ASSERT_NE(hPalHeader, 0);
    EXPECT_EQ(GlobalSize(hPalHeader), 552u);
    const WORD *index = (const WORD *)((const BYTE *)GlobalLock(hPalHeader) + 40);
    for (int k = 0; k < 256; k++) ASSERT_EQ(index[k], k);
    ASSERT_EQ(ReadDIB(0), 1);  // frame 2 holds a palette chunk
    EXPECT_EQ(hPalette, 0);
    EXPECT_EQ(hPalHeader, 0);
    CleanUp(0);
  }));
}

// Widens the client area behind the program's back (as a platform with a
// minimum window size would) and asks for a full repaint at actual size.
void Widen(const Live &live, int16_t width) {
  WORD mode = wOperation;
  wOperation = IDM_STRETCH;  // so that the size message does not fit it back
  RECT r = {0, 0, width, live.main.clientHeight};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
  SetWindowPos(live.main.hwnd, 0, 0, 0, r.right - r.left, r.bottom - r.top + 1,
               SWP_NOMOVE | SWP_NOZORDER);
  wOperation = mode;
  InvalidateRect(live.main.hwnd, nullptr, FALSE);
}

TEST(Paint, ActualSizeNeverDrawsPastThePicture) {
  std::string file = fixture::Counting(100, 8, 3, 4);  // stride 104
  EXPECT_EQ(0, InChild([&] {
    Script s;
    s.Call([](const Live &live) { Widen(live, 200); });
    s.AfterTicks(2).Expose({120, 0, 200, 8});  // wholly right of the picture
    s.Call([](const Live &live) {
      ASSERT_EQ(live.main.clientWidth, 200);
      for (int y = 0; y < 8; y++) {
        EXPECT_EQ(live.main.Pixel(99, y), fixture::KColour(frame)) << y;
        for (int x = 100; x < 200; x++) ASSERT_EQ(live.main.Pixel(x, y), 0u) << x << "," << y;
      }
    });
    s.Close();
    probe::Run r = Play({file}, s);
    EXPECT_FALSE(r.stepsLeft);
  }));
}

// The animation's own 100 columns fill the client area; the 4 padding
// columns of each surface row (index 0) never show.
TEST(Paint, StretchableSpreadsThePictureWithoutItsPaddingOverTheClientArea) {
  std::string file = fixture::Counting(100, 8, 1, 2);  // stride 104
  EXPECT_EQ(0, InChild([&] {
    Script s;
    s.Menu(IDM_STRETCH).Resize(208, 16).AfterTicks(1).Call([](const Live &live) {
      ASSERT_EQ(live.main.clientWidth, 208);  // no snapping back
      ASSERT_EQ(live.main.clientHeight, 16);
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 208; x++) ASSERT_EQ(live.main.Pixel(x, y), fixture::KColour(2)) << x << "," << y;
    });
    s.Close();
    probe::Run r = Play({file}, s);
    EXPECT_FALSE(r.stepsLeft);
  }));
}

// While the failure message is up, its loop keeps playing and painting: each
// paint fails again, but only one message is shown.
TEST(Paint, FailedIndexHeaderIsReportedOnceAndRetried) {
  std::string file = fixture::Counting(16, 8, 3, 4);
  EXPECT_EQ(0, InChild([&] {
    Script s;
    s.Call([](const Live &) {
      DeletePalette();
      host::FailNextGlobalAllocs(1000000);
    });
    s.AfterTicks(5).Call([](const Live &live) {
      EXPECT_EQ(hPalHeader, 0);
      EXPECT_NE(hPalette, 0);  // the logical palette stays built
      EXPECT_FALSE(live.timersAlive.empty());
      host::FailNextGlobalAllocs(0);
    });
    s.DismissMessageBox().AfterTicks(1).Call([](const Live &live) {
      EXPECT_NE(hPalHeader, 0);
      EXPECT_EQ(live.main.Pixel(0, 0), fixture::KColour(frame));
    });
    s.Close();
    probe::Run r = Play({file}, s);
    EXPECT_FALSE(r.stepsLeft);
    probe::ExpectOneError(r, "Can't create Indexed color table");
  }));
}

TEST(Paint, OrderPairsSwapsReversedBoundsOnly) {
  const struct {
    int16_t in[4], out[4];  // Xmin, Xmax, Ymin, Ymax
  } cases[] = {
      {{319, 0, 199, 0}, {0, 319, 0, 199}},
      {{3, 9, 4, 4}, {3, 9, 4, 4}},
      {{9, 3, 2, 7}, {3, 9, 2, 7}},
      {{-1, -5, 0, 0}, {-5, -1, 0, 0}},
  };
  for (const auto &c : cases) {
    Xmin = c.in[0], Xmax = c.in[1], Ymin = c.in[2], Ymax = c.in[3];
    OrderPairs();
    EXPECT_EQ(Xmin, c.out[0]);
    EXPECT_EQ(Xmax, c.out[1]);
    EXPECT_EQ(Ymin, c.out[2]);
    EXPECT_EQ(Ymax, c.out[3]);
  }
}

}  // namespace
