// SPDX-License-Identifier: MIT
// The writer's hi-colour chunks at depth 15, 16 and 24, decoded by flic/ in
// process: each kind it chooses shows exactly the pixels asked for, over
// runs to the edges, lines of more than 255 packets, long skips of columns
// and of lines, and odd widths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flic/play/playback.h"
#include "flic/write/encode_hicolour.h"

namespace {

uint32_t Next(uint32_t &seed) { return seed = seed * 1103515245u + 12345u, seed >> 16; }

// A w x h picture of `bpp`-byte pixels, every one `fill` (its bytes).
IndexedFrame Fill(int w, int h, int bpp, uint32_t fill) {
  IndexedFrame f;
  f.pixels.resize(size_t(w) * h * bpp);
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = uint8_t(fill >> (8 * (i % bpp)));
  return f;
}

IndexedFrame Noise(int w, int h, int bpp, uint32_t seed) {
  IndexedFrame f = Fill(w, h, bpp, 0);
  for (auto &v : f.pixels) v = uint8_t(Next(seed));
  return f;
}

void Set(IndexedFrame &f, int w, int bpp, int x, int y, uint32_t v) {
  for (int k = 0; k < bpp; ++k) f.pixels[(size_t(y) * w + x) * bpp + k] = uint8_t(v >> (8 * k));
}

// The chunk types of frame 2 and the first byte of its first chunk's payload.
std::vector<int> SecondFrameChunks(const Bytes &file, int *firstByte) {
  auto le32 = [&](size_t at) { return uint32_t(file[at]) | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24; };
  size_t at = le32(FLI_HEAD_AT_OFRAME1);
  at += le32(at);
  std::vector<int> types;
  size_t c = at + FLI_FRAME_HEAD_SIZE;
  *firstByte = file.size() > c + 6 ? file[c + 6] : -1;
  for (int i = 0; i < (file[at + 6] | file[at + 7] << 8); ++i, c += le32(c)) types.push_back(int16_t(file[c + 4] | file[c + 5] << 8));
  return types;
}

struct Case {
  std::string name;
  int w, h;
  IndexedFrame prev, cur;
  std::vector<int> chunks;  // of frame 2
  int countByte = -1;       // DTA_BRUN's first line's count byte, where it matters
};

std::vector<Case> Cases(int bpp) {
  std::vector<Case> cases;
  const IndexedFrame noise = Noise(41, 9, bpp, 1);
  IndexedFrame small = noise;
  Set(small, 41, bpp, 0, 0, 0x1234), Set(small, 41, bpp, 40, 8, 0x4321);  // both corners
  // Runs of 127 and 128 and one to the right edge, on a line of 300.
  IndexedFrame runs = Fill(300, 2, bpp, 0x0101);
  for (int x = 127; x < 255; ++x) Set(runs, 300, bpp, x, 0, 0x0202);
  Set(runs, 300, bpp, 299, 1, 0x0303);
  // Runs of 3 in turn over 900 pixels: 300 packets a line.
  IndexedFrame many = Fill(900, 2, bpp, 0x0505);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 900; ++x) Set(many, 900, bpp, x, y, (x / 3) % 2 ? 0x0707 : 0x0606);
  // Changes 598 columns apart (skips past a skip byte), and 19999 lines apart.
  IndexedFrame wide = Noise(600, 3, bpp, 5), wideCur = wide;
  Set(wideCur, 600, bpp, 0, 1, 0x1111), Set(wideCur, 600, bpp, 599, 1, 0x2222);
  IndexedFrame tall = Fill(1, 20000, bpp, 0), tallCur = tall;
  Set(tallCur, 1, bpp, 0, 0, 0x0909), Set(tallCur, 1, bpp, 0, 19999, 0x0909);
  cases.push_back({"unchanged", 41, 9, noise, noise, {}});
  cases.push_back({"all black", 41, 9, noise, Fill(41, 9, bpp, 0), {FLI_BLACK}});
  cases.push_back({"all new noise, odd width", 301, 3, Noise(301, 3, bpp, 7), Noise(301, 3, bpp, 2), {DTA_BRUN}});
  cases.push_back({"all new noise, even width", 40, 9, Noise(40, 9, bpp, 3), Noise(40, 9, bpp, 4), {DTA_COPY}});
  cases.push_back({"the corners", 41, 9, noise, small, {DTA_LC}});
  cases.push_back({"runs to the edge", 300, 2, Fill(300, 2, bpp, 0x0808), runs, {DTA_BRUN}});
  cases.push_back({"300 packets a line", 900, 2, Noise(900, 2, bpp, 6), many, {DTA_BRUN}, 0});
  cases.push_back({"long column skip", 600, 3, wide, wideCur, {DTA_LC}});
  cases.push_back({"long line skip", 1, 20000, tall, tallCur, {DTA_LC}});
  return cases;
}

TEST(EncoderHiColour, EachKindChosenDecodesToThePicture) {
  for (int depth : {15, 16, 24}) {
    const int bpp = HiColourPixelBytes(depth);
    for (Case &c : Cases(bpp)) {
      SCOPED_TRACE(c.name + " at depth " + std::to_string(depth));
      FlicSource src;
      src.type = FLC_HICOLOR_TYPE;
      src.depth = depth;
      src.head[FLI_HEAD_AT_DEPTH] = uint8_t(depth);
      src.width = uint16_t(c.w);
      src.height = uint16_t(c.h);
      src.frames = {c.prev, c.cur};
      Bytes file;
      std::string error;
      ASSERT_TRUE(EncodeFlic(src, file, &error)) << error;
      int firstByte = -1;
      EXPECT_EQ(SecondFrameChunks(file, &firstByte), c.chunks);
      if (c.countByte >= 0) {
        EXPECT_EQ(firstByte, c.countByte);
      }
      Playback p;
      ASSERT_EQ(PlaybackOpenBytes(p, file.data(), file.size()), OpenResult::ok);
      ASSERT_EQ(p.depth, depth);
      const size_t row = size_t(c.w) * bpp;
      for (int n = 0; n < 3; ++n) {  // frames 1, 2 and the ring frame
        ASSERT_GE(PlaybackStep(p), 0);
        const IndexedFrame &want = n == 1 ? c.cur : c.prev;
        for (int y = 0; y < c.h; ++y) {
          const BYTE *got = p.block + kPixelOffset + size_t(c.h - 1 - y) * p.rowBytes;
          ASSERT_EQ(std::memcmp(got, &want.pixels[size_t(y) * row], row), 0) << "frame " << n + 1 << " line " << y;
        }
      }
      PlaybackClose(p);
    }
  }
}

// A file whose type and depth do not hold the pixels' depth is refused.
TEST(EncoderHiColour, TypeAndDepthMustAgree) {
  const struct {
    uint16_t type, headDepth;
    int depth;
    bool ok;
  } cases[] = {{FLC_HICOLOR_TYPE, 24, 24, true}, {FLC_HICOLOR_TYPE, 16, 24, false}, {FLC_TYPE, 16, 15, true},
               {FLC_TYPE, 15, 15, false},        {FLC_HI15_TYPE, 16, 15, true},     {FLC_HICOLOR_TYPE, 24, 8, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " depth " << c.headDepth << " pixels " << c.depth);
    FlicSource src;
    src.type = c.type;
    src.depth = c.depth;
    src.head[FLI_HEAD_AT_DEPTH] = uint8_t(c.headDepth);
    src.width = 2;
    src.height = 2;
    src.frames = {Fill(2, 2, c.depth == 8 ? 1 : HiColourPixelBytes(c.depth), 1)};
    Bytes file;
    std::string error;
    EXPECT_EQ(EncodeFlic(src, file, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find("does not hold"), std::string::npos) << error;
    }
  }
}

}  // namespace
