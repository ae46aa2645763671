// SPDX-License-Identifier: MIT
// The writer's encoder: each chunk kind it chooses must make the decoder in
// flic/ show exactly the picture and palette asked for, and the limits older
// players need (255 packets a line, skips that fit their bytes) must hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flic/write/encode.h"
#include "flicwriter.h"
#include "picture.h"
#include "flic/play/playback.h"

namespace {

uint32_t Next(uint32_t &seed) { return seed = seed * 1103515245u + 12345u, seed >> 16; }

IndexedFrame Frame(int w, int h, uint8_t fill = 0) {
  IndexedFrame f;
  f.pixels.assign(size_t(w) * h, fill);
  for (int i = 0; i < 768; ++i) f.rgb[i] = uint8_t(i * 7);
  return f;
}

IndexedFrame Noise(int w, int h, uint32_t seed) {
  IndexedFrame f = Frame(w, h);
  for (auto &v : f.pixels) v = uint8_t(Next(seed));
  return f;
}

// Plays `bytes` through the decoder: frames 1 to N and the ring frame.
std::vector<IndexedFrame> Play(const Bytes &bytes, size_t frames) {
  flicw::TempFile file(bytes);
  Playback p;
  EXPECT_EQ(PlaybackOpen(p, file.c_str()), OpenResult::ok);
  std::vector<IndexedFrame> out;
  for (size_t n = 0; n < frames && p.file != nullptr; ++n) {
    PlaybackStep(p);
    IndexedFrame f;
    f.pixels.resize(size_t(p.width) * p.height);
    for (uint16_t y = 0; y < p.height; ++y) SurfaceRow(p, y, &f.pixels[size_t(y) * p.width]);
    std::vector<uint8_t> rgb = SurfacePalette(p);
    std::memcpy(f.rgb.data(), rgb.data(), 768);
    out.push_back(std::move(f));
  }
  PlaybackClose(p);
  return out;
}

// The chunk types of frame `n` (1-based) of a written file.
std::vector<int> ChunkTypes(const Bytes &file, int n) {
  auto le32 = [&](size_t at) { return uint32_t(file[at]) | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24; };
  size_t at = le32(80);  // oframe1
  for (int k = 1; k < n; ++k) at += le32(at);
  std::vector<int> types;
  const int chunks = file[at + 6] | file[at + 7] << 8;
  size_t c = at + 16;
  for (int i = 0; i < chunks; ++i) {
    types.push_back(int16_t(file[c + 4] | file[c + 5] << 8));
    c += le32(c);
  }
  return types;
}

struct KindCase {
  const char *name;
  bool flc;
  int w, h;
  IndexedFrame prev, cur;
  std::vector<int> chunks;  // of frame 2: the kinds chosen
};

std::vector<KindCase> KindCases() {
  std::vector<KindCase> cases;
  IndexedFrame noise = Noise(40, 9, 1);
  IndexedFrame flat = Frame(40, 9, 3);
  for (int y = 0; y < 9; ++y) flat.pixels[size_t(y) * 40] = uint8_t(y);  // runs, changed everywhere
  IndexedFrame small = noise;
  small.pixels[5 * 40 + 17] ^= 1, small.pixels[5 * 40 + 18] ^= 1, small.pixels[7 * 40 + 39] ^= 1;
  for (bool flc : {true, false}) {
    const int delta = flc ? 7 : 12;
    cases.push_back({"unchanged", flc, 40, 9, noise, noise, {}});
    cases.push_back({"all black", flc, 40, 9, noise, Frame(40, 9), {13}});
    cases.push_back({"all new noise", flc, 40, 9, noise, Noise(40, 9, 2), {16}});
    cases.push_back({"all new runs", flc, 40, 9, noise, flat, {15}});
    cases.push_back({"a few pixels", flc, 40, 9, noise, small, {delta}});
  }
  // Odd width, only the last column changes: DELTA_FLC's last-pixel word.
  IndexedFrame odd = Noise(33, 5, 4), oddLast = odd;
  for (int y = 0; y < 5; y += 2) oddLast.pixels[size_t(y) * 33 + 32] ^= 0x55;
  cases.push_back({"odd width, last column", true, 33, 5, odd, oddLast, {7}});
  // Changes 600 columns apart: skips longer than a skip byte holds.
  IndexedFrame wide = Noise(700, 3, 5), wideCur = wide;
  wideCur.pixels[1 * 700 + 2] ^= 1, wideCur.pixels[1 * 700 + 650] ^= 1;
  cases.push_back({"long column skip FLC", true, 700, 3, wide, wideCur, {7}});
  cases.push_back({"long column skip FLI", false, 700, 3, wide, wideCur, {12}});
  // Lines 0 and 19999 of a one-pixel column: line skips past 16384.
  IndexedFrame tall = Frame(1, 20000), tallCur = tall;
  tallCur.pixels[0] = 9, tallCur.pixels[19999] = 9;
  cases.push_back({"long line skip", true, 1, 20000, tall, tallCur, {7}});
  // A palette change alone, in a few entries.
  IndexedFrame pal = noise;
  pal.rgb[3 * 10] = 4, pal.rgb[3 * 200 + 2] = 8, pal.rgb[3 * 255 + 1] = 12;
  cases.push_back({"palette only FLC", true, 40, 9, noise, pal, {4}});
  cases.push_back({"palette only FLI", false, 40, 9, noise, pal, {11}});
  return cases;
}

// Two frames and the ring frame back to the first: frame 1 is the first
// picture and palette as a whole, frame 2 the chunk kind under test.
TEST(EncoderChunks, EachKindChosenDecodesToThePicture) {
  for (KindCase &c : KindCases()) {
    SCOPED_TRACE(std::string(c.name) + (c.flc ? " FLC" : " FLI"));
    if (!c.flc) {  // FLI palettes hold multiples of 4
      for (auto *f : {&c.prev, &c.cur})
        for (auto &v : f->rgb) v &= 0xFC;
    }
    FlicSource src;
    src.flc = c.flc;
    src.width = uint16_t(c.w);
    src.height = uint16_t(c.h);
    src.frames = {c.prev, c.cur};
    Bytes file;
    std::string error;
    ASSERT_TRUE(EncodeFlic(src, file, &error)) << error;
    EXPECT_EQ(ChunkTypes(file, 2), c.chunks);
    std::vector<IndexedFrame> shown = Play(file, 3);
    ASSERT_EQ(shown.size(), 3u);
    for (int n = 0; n < 3; ++n) {
      const IndexedFrame &want = n == 1 ? c.cur : c.prev;
      EXPECT_EQ(shown[n].pixels, want.pixels) << "frame " << n + 1;
      EXPECT_EQ(shown[n].rgb, want.rgb) << "frame " << n + 1;
    }
  }
}

TEST(EncoderChunks, FirstFrameIsAWholePicture) {
  struct Case {
    const char *name;
    IndexedFrame pic;
    int kind;
  } cases[] = {{"black", Frame(20, 4), 13}, {"runs", Frame(20, 4, 7), 15}, {"noise", Noise(20, 4, 9), 16}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FlicSource src;
    src.width = 20, src.height = 4;
    src.frames = {c.pic};
    src.frames[0].rgb.fill(0);  // black, as a cleared palette is: still written whole
    Bytes file;
    std::string error;
    ASSERT_TRUE(EncodeFlic(src, file, &error)) << error;
    EXPECT_EQ(ChunkTypes(file, 1), (std::vector<int>{4, c.kind}));
    EXPECT_EQ(file[144] | file[145] << 8, 6 + 2 + 2 + 768);  // one packet of all 256 entries
    EXPECT_EQ(Play(file, 1).at(0).pixels, c.pic.pixels);
  }
}

// A line of 32760 noise pixels, the widest the decoder draws, needs more
// than 255 BYTE_RUN packets: BYTE_RUN is refused, and the frame comes out
// as a copy.
TEST(EncoderChunks, PacketLimitFallsBackToCopy) {
  IndexedFrame wide = Noise(32760, 1, 3);
  Bytes run;
  EXPECT_FALSE(ByteRunChunk(wide.pixels.data(), 32760, 1, run));
  EXPECT_TRUE(run.empty());
  FlicSource src;
  src.width = 32760, src.height = 1;
  src.frames = {wide};
  Bytes file;
  std::string error;
  ASSERT_TRUE(EncodeFlic(src, file, &error)) << error;
  EXPECT_EQ(ChunkTypes(file, 1), (std::vector<int>{4, 16}));
  EXPECT_EQ(Play(file, 1).at(0).pixels, wide.pixels);
}

// Only the changed runs of entries travel; COLOR_64 refuses what it cannot hold.
TEST(EncoderPalette, ChangedRunsOnly) {
  std::array<uint8_t, 768> a{}, b{};
  b[3 * 5] = 8, b[3 * 6 + 1] = 16, b[3 * 250 + 2] = 4;
  Bytes out;
  int bad = -1;
  ASSERT_TRUE(PaletteChunk(a.data(), b.data(), 4, out, &bad));
  // header 6, packet count 2, then (skip 5, count 2, 6 bytes), (skip 243, count 1, 3 bytes)
  EXPECT_EQ(out.size(), 6u + 2 + 2 + 6 + 2 + 3);
  out.clear();
  ASSERT_TRUE(PaletteChunk(a.data(), a.data(), 4, out, &bad));
  EXPECT_TRUE(out.empty());
  b[3 * 7] = 13;
  EXPECT_FALSE(PaletteChunk(a.data(), b.data(), 11, out, &bad));
  EXPECT_EQ(bad, 7);
}

TEST(EncoderFile, RefusesAFrameTheDecoderCannotRead) {
  FlicSource src;
  src.width = 800, src.height = 600;  // a copy takes 480,006 bytes, noise runs no shorter
  src.frames = {Noise(800, 600, 8)};
  Bytes file;
  std::string error;
  EXPECT_FALSE(EncodeFlic(src, file, &error));
  EXPECT_NE(error.find("frame 1 needs"), std::string::npos) << error;
}

}  // namespace
