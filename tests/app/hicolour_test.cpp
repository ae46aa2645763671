// SPDX-License-Identifier: MIT
// Hi-colour files through the real WinMain: the surface of the file's depth
// and the window showing each picture exactly, at actual size, doubled,
// stretched, after a return to the first frame and at the ring frame.
#include <gtest/gtest.h>

#include "fixture.h"
#include "hicolour_file.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {

constexpr int kW = 37, kH = 23, kFrames = 2;

// Picture k drawn over the whole client area, nearest neighbour.
std::vector<uint32_t> Expected(int depth, int k, int cw, int ch) {
  std::vector<uint32_t> px;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) px.push_back(hicolour::Rgb(depth, x * kW / cw, y * kH / ch, k));
  return px;
}

TEST(HiColour, TheWindowShowsEachPictureExactlyInEveryMode) {
  for (const hicolour::Kind &kind : hicolour::Kinds()) {
    SCOPED_TRACE(kind.name);
    std::string file = fixture::WriteTemp(
        "deep" + std::to_string(kind.type) + "_" + std::to_string(kind.bits) + ".flc",
        hicolour::File(kind.type, kind.bits, kind.depth, kW, kH, kFrames));
    EXPECT_EQ(0, InChild([&] {
      Script s;
      // Picture k shown with the frame counter at `read`.
      auto expect = [&](const char *step, int k, int read, int cw, int ch) {
        s.Call([=](const Live &live) {
          SCOPED_TRACE(step);
          ASSERT_EQ(live.main.clientWidth, cw);
          ASSERT_EQ(live.main.clientHeight, ch);
          EXPECT_EQ(frame, read);
          EXPECT_TRUE(live.main.pixels == Expected(kind.depth, k, cw, ch)) << "not picture " << k;
        });
      };
      s.Menu(IDM_PAUSE);
      expect("actual size", 1, 1, kW, kH);
      s.Menu(IDM_DOUBLE);
      expect("doubled", 1, 1, 2 * kW, 2 * kH);
      s.Menu(IDM_NEXTFRAME);
      expect("doubled, the next frame", 2, 2, 2 * kW, 2 * kH);
      s.Menu(IDM_FIRSTFRAME);
      expect("doubled, back at the first frame", 1, 1, 2 * kW, 2 * kH);
      s.Menu(IDM_ACTUAL).Menu(IDM_STRETCH).Resize(100, 61);
      expect("stretched", 1, 1, 100, 61);
      s.Menu(IDM_NEXTFRAME).Menu(IDM_NEXTFRAME);
      expect("stretched, the ring frame", 1, kFrames + 1, 100, 61);
      s.Close();
      probe::Run r = Play({file}, s);
      EXPECT_FALSE(r.stepsLeft);
      EXPECT_TRUE(r.messageBoxes.empty());
      EXPECT_EQ(r.exitCode, 0);
    }));
  }
}

}  // namespace
