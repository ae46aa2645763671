// SPDX-License-Identifier: MIT
// Writer to decoder: encoded picture sequences decode back exactly.
#include <gtest/gtest.h>

#include <random>

#include "testutil.h"

using namespace flictest;
using flicw::Palette;
using flicw::Picture;

namespace {

// Pictures with long runs, noise, far-apart changes and unchanged lines, so
// that every packet kind and split of the encoders is met.
std::vector<Picture> Sequence(int w, int h, int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Picture> pics;
  Picture p(w, h, 1);
  for (int i = 0; i < n; ++i) {
    int kind = i % 4;
    if (kind == 0) {  // a filled rectangle
      int x0 = rng() % w, y0 = rng() % h, x1 = x0 + rng() % (w - x0), y1 = y0 + rng() % (h - y0);
      uint8_t v = static_cast<uint8_t>(rng());
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) p.at(x, y) = v;
    } else if (kind == 1) {  // noise on a few lines
      for (int k = 0; k < 3; ++k) {
        int y = rng() % h;
        for (int x = 0; x < w; ++x)
          if (rng() % 3) p.at(x, y) = static_cast<uint8_t>(rng());
      }
    } else if (kind == 2) {  // single pixels far apart, the last column included
      for (int k = 0; k < 6; ++k) p.at(rng() % w, rng() % h) = static_cast<uint8_t>(rng());
      p.at(w - 1, rng() % h) ^= 0x5A;
      p.at(0, h - 1) ^= 0x33;
    }  // kind 3: unchanged
    pics.push_back(p);
  }
  return pics;
}

std::vector<Palette> Palettes(int n, bool sixBit, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Palette> pals;
  Palette pal{};
  for (int i = 0; i < n; ++i) {
    if (i % 3 == 0) {  // change a few entries, sometimes many
      int count = i % 6 == 0 ? 256 : 5;
      for (int k = 0; k < count; ++k) {
        auto c = [&] { return static_cast<uint8_t>(sixBit ? (rng() % 64) * 4 : rng() % 256); };
        pal[count == 256 ? k : rng() % 256] = {c(), c(), c()};
      }
    }
    pals.push_back(pal);
  }
  return pals;
}

}  // namespace

TEST(RoundTrip, EncodedSequencesDecodeExactly) {
  struct Case {
    uint16_t type;
    int w, h, frames;
  } cases[] = {{flicw::kFli, 320, 200, 12}, {flicw::kFlc, 320, 200, 12}, {flicw::kFli, 33, 7, 16},
               {flicw::kFlc, 33, 7, 16},    {flicw::kFlc, 1000, 3, 12},  {flicw::kFli, 1000, 3, 12},
               {flicw::kFlc, 640, 480, 5},  {flicw::kFlc, 1, 1, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type << std::dec << " " << c.w << "x" << c.h);
    auto pics = Sequence(c.w, c.h, c.frames, c.w * 7 + c.type);
    auto pals = Palettes(c.frames, c.type == flicw::kFli, c.h);
    Opened o(flicw::Encode(c.type, pics, pals).Build());
    ASSERT_NE(o.fptr, nullptr);
    // Frames 1..N, the ring frame back to the first picture, then after the
    // return to the second frame, frame 2 again.
    std::vector<int> order;
    for (int i = 0; i < c.frames; ++i) order.push_back(i);
    order.push_back(0);
    order.push_back(-1);
    order.push_back(1);
    int prev = -1;
    for (int want : order) {
      if (want < 0) {
        Fli_GotoSecondFrame(o.fptr);
        continue;
      }
      Picture before = o.surface->Picture();
      int16_t changed = o.Next();
      ASSERT_EQ(o.surface->Picture(), pics[want]) << "frame " << want;
      ASSERT_EQ(o.surface->Palette(), pals[want]) << "frame " << want;
      EXPECT_EQ(changed, prev < 0 || pals[prev] != pals[want]) << "frame " << want;
      for (int y = 0; y < c.h; ++y)  // every changed pixel lies in the dirty rectangle
        for (int x = 0; x < c.w; ++x) {
          if (before.at(x, y) != pics[want].at(x, y)) {
            ASSERT_TRUE(x >= Xmin && x <= Xmax && y >= Ymin && y <= Ymax) << x << "," << y;
          }
        }
      prev = want;
    }
  }
}

TEST(RoundTrip, WholeFrameChunks) {
  Picture pic = Sequence(21, 5, 1, 3)[0];
  pic.at(20, 4) = 200;
  Opened o(FliFile(21, 5, {flicw::Frame({flicw::Copy(pic)}), flicw::Frame({flicw::Black()}),
                           flicw::Frame({flicw::ByteRun(pic)})}));
  o.Next();
  EXPECT_EQ(o.surface->Picture(), pic);
  o.Next();
  EXPECT_EQ(o.surface->Picture(), Picture(21, 5));
  o.Next();
  EXPECT_EQ(o.surface->Picture(), pic);
}
