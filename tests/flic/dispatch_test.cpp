// SPDX-License-Identifier: MIT
// The chunk walk of a frame: order, skipping, cut-offs and bounded work.
#include <gtest/gtest.h>

#include <chrono>

#include "bytes.h"
#include "testutil.h"

using namespace flictest;
using flicw::Bytes;
using flicw::Frame;
using flicw::Picture;
using flicw::RawChunk;
using flicw::RawFrame;

namespace {

// A 13-byte palette chunk that sets only entry 0, to red r. The hand-made frame sizes below count
// on those 13 bytes, and the mark shows whether the walk got as far as this chunk.
Bytes Mark(uint8_t r) { return flicw::Color256({{0, {{r, 0, 0}}}}); }

// Values run from 1 to 5 and never 0, so the picture differs from a cleared surface at every
// pixel.
Picture Stripes(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<uint8_t>(1 + (x / 3 + y) % 5);
  return p;
}

// Joins chunks without a frame header, so that RawFrame can state a size or chunk count that
// disagrees with them.
Bytes Body(const std::vector<Bytes> &chunks) { return flicw::Concat(chunks); }

}  // namespace

TEST(ChunkWalk, DecodesChunksInOrder) {
  Picture pic = Stripes(16, 4);
  struct Case {
    const char *name;
    Bytes frame;
    // 1 once a palette chunk was decoded, even one without packets; 0 when only pictures or
    // nothing ran.
    int16_t result;
    bool showsPicture;  // else all black
    uint8_t mark;
  } cases[] = {
      {"COLOR_64 then BYTE_RUN", Frame({flicw::Color64({{0, {{10, 0, 0}}}}), flicw::ByteRun(pic)}), 1, true, 40},
      {"picture then BLACK", Frame({flicw::Copy(pic), flicw::Black()}), 0, false, 0},
      {"BLACK then picture", Frame({flicw::Black(), flicw::Copy(pic)}), 0, true, 0},
      {"unknown type skipped", Frame({RawChunk(20, 18, Fill(14, 0xFF)), flicw::Copy(pic), Mark(3)}), 1, true, 3},
      {"size beyond what is read", Frame({RawChunk(6 + 16 * 4 + 30, 16, Cat({pic.pixels, Fill(30, 9)})), Mark(5)}),
       1, true, 5},
      {"frame type not examined", RawFrame(16 + 13, 0x1234, 1, Mark(6)), 1, false, 6},
      {"palette chunk without packets", Frame({flicw::Chunk(4, W(0))}), 1, false, 0},
      {"negative chunk count", RawFrame(16 + 13, 0xF1FA, -1, Mark(7)), 0, false, 0},
      {"chunk count 0", RawFrame(16 + 13, 0xF1FA, 0, Mark(7)), 0, false, 0},
      {"size below 6 ends the walk", RawFrame(16 + 6 + 13, 0xF1FA, 2, Body({RawChunk(5, 99, {}), Mark(8)})), 0, false,
       0},
      {"size 0 ends the walk", RawFrame(16 + 6 + 13, 0xF1FA, 2, Body({RawChunk(0, 99, {}), Mark(8)})), 0, false, 0},
      {"negative size ends the walk", RawFrame(16 + 6 + 13, 0xF1FA, 2, Body({RawChunk(-6, 99, {}), Mark(8)})), 0,
       false, 0},
      {"header past the body", RawFrame(16 + 13 + 4, 0xF1FA, 3, Body({Mark(9), Fill(4, 0x10)})), 1, false, 9},
      // A chunk running past the body is cut at its end; nothing follows.
      {"chunk past the body", RawFrame(16 + 6 + 64, 0xF1FA, 2, Body({RawChunk(5000, 16, pic.pixels)})), 0, true, 0},
      {"chunks past the count", RawFrame(16 + 13 + 13, 0xF1FA, 1, Body({Mark(1), Mark(2)})), 1, false, 1},
  };
  for (const auto &c : cases) {
    Opened o(FliFile(16, 4, {c.frame, Frame({Mark(77)})}));
    // Pixels start after the 40-byte header and 1024 bytes of palette. They are zeroed because
    // cases that draw nothing are compared with an all-black picture.
    std::fill(o.surface->bi() + 1064, o.surface->bi() + 1064 + 16 * 4, 0);
    EXPECT_EQ(o.Next(), c.result) << c.name;
    EXPECT_EQ(o.surface->Picture(), c.showsPicture ? pic : Picture(16, 4)) << c.name;
    // Palette entries are stored blue, green, red, so index 2 is red. The COLOR_64 case expects 40
    // because 6-bit levels are scaled by 4.
    EXPECT_EQ(o.surface->entry(0)[2], c.mark) << c.name;
    // Even after a walk that ended early, the second frame must decode, so the file position has
    // to follow the frame's size and not the last chunk read.
    EXPECT_EQ(o.Next(), 1) << c.name;  // the next frame is found where the size says
    EXPECT_EQ(o.surface->entry(0)[2], 77) << c.name;
  }
}

TEST(ChunkWalk, RepeatedBlackGivesExactResult) {
  Picture a = Stripes(64, 32), b(64, 32), black(64, 32);
  b.at(5, 5) = 9;
  b.at(60, 30) = 8;
  // Both deltas are made against black, so they give the right picture only if the BLACK before
  // them really cleared the surface. Anything left of a would show around the two pixels of b.
  Opened o(FliFile(64, 32, {Frame({flicw::Copy(a), flicw::Black(), flicw::DeltaFli(black, a), flicw::Black(),
                                   flicw::Black(), flicw::DeltaFli(black, b)})}));
  o.Next();
  EXPECT_EQ(o.surface->Picture(), b);
  EXPECT_EQ(Dirty(), (Rect{0, 0, 63, 31}));
}

// Many separate writes between two BLACK chunks: the second still clears all.
TEST(ChunkWalk, BlackAfterManyWritesClearsAll) {
  const int rows = 140;  // 35,700 separate pixels
  Bytes delta = Cat({W(0), W(rows)});
  for (int y = 0; y < rows; ++y) {
    delta.push_back(255);
    // Each packet skips one pixel and writes one, so a line touches columns 1, 3, up to 509 and no
    // two writes are adjacent.
    for (int i = 0; i < 255; ++i) delta = Cat({delta, B({1, 1, 7})});
  }
  Opened o(FliFile(1024, rows, {Frame({flicw::Black(), flicw::Chunk(12, delta), flicw::Black()})}));
  o.Next();
  EXPECT_EQ(o.surface->Picture(), Picture(1024, rows));
}

// A body full of BLACK chunks between small writes costs about one clear of
// the surface, not one per chunk (about 150 GB of clearing here).
TEST(ChunkWalk, RepeatedBlackWorkIsBounded) {
  const int w = 4096, h = 4096;
  Bytes delta = flicw::Chunk(12, Cat({W(0), W(1), B({1, 100, 1, 5})}));  // pixel (100, 0)
  std::vector<Bytes> chunks;
  // Each pair takes 6 + 14 = 20 bytes, giving 15,498 pairs and 30,997 chunks with the final BLACK.
  // Keep the count below 32,768: a 16-bit count above that reads as negative, and then no chunk is
  // decoded.
  for (size_t size = 0; size + 2 * (6 + delta.size()) < 310000; size += 6 + delta.size()) {
    chunks.push_back(flicw::Black());
    chunks.push_back(delta);
  }
  // Clears the last delta's pixel at (100, 0); without it the all-zero check of row 0 would fail.
  chunks.push_back(flicw::Black());
  Opened o(FliFile(w, h, {Frame(chunks)}));
  // Only decoding is timed; building and opening the file stay outside.
  auto t0 = std::chrono::steady_clock::now();
  o.Next();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(seconds, 3.0);
  for (int y = 0; y < h; ++y) ASSERT_EQ(o.surface->Row(y), std::vector<BYTE>(w, 0)) << y;
  // However few clears are really done, the whole surface must still be reported as changed.
  EXPECT_EQ(Dirty(), (Rect{0, 0, w - 1, h - 1}));
}
