// SPDX-License-Identifier: MIT
// DELTA_FLI, BYTE_RUN, FLI_COPY and BLACK, called directly on a surface.
#include <gtest/gtest.h>

#include "bytes.h"
#include "testutil.h"

using namespace flictest;
using flicw::Bytes;

namespace {

// Feeds hand-written payloads straight to the decoders and compares the pixels and the dirty
// rectangle with what each case lists. Each test fills a fresh surface with 0xEE, resets the
// rectangle, decodes, then checks. The listed writes are laid over that fill, so a stray write
// shows as well as a missing one. Rectangles read left, top, right, bottom.
struct Case {
  const char *name;
  Bytes payload;
  std::vector<Px> writes;
  Rect dirty;
};

// Columns from x0 get first, first + 1 and so on, the values Seq puts in a payload, so Seqs(0,
// 127, 0) matches the literals of Seq(127).
std::vector<Px> Seqs(int x0, int n, int y, uint8_t first = 1) {
  std::vector<Px> out;
  for (int i = 0; i < n; ++i) out.push_back({x0 + i, y, static_cast<BYTE>(first + i)});
  return out;
}

// A BYTE_RUN line of 300 runs of 2 pixels (600 in all), run i of colour
// i % 251 + 1, led by the packet count 0 that a line of so many packets has.
Bytes Brun300() {
  Bytes b = B({0});
  for (int i = 0; i < 300; ++i) flicw::Append(b, B({2, i % 251 + 1}));
  return b;
}
std::vector<Px> Brun300Pixels(int y) {
  std::vector<Px> out;
  // Each run gives two pixels, so x = 502 belongs to run 251, where the colour starts again at 251
  // % 251 + 1 = 1.
  for (int x = 0; x < 600; ++x) out.push_back({x, y, static_cast<BYTE>(x / 2 % 251 + 1)});
  return out;
}

}  // namespace

TEST(DeltaFli, DecodesLinesAndPackets) {
  const Case cases[] = {
      {"line count 0", Cat({W(5), W(0), B({1, 0, 1, 9})}), {}, {319, 199, 0, 0}},
      {"empty line record", Cat({W(10), W(2), B({0}), B({1, 3, 2, 7, 8})}), {{3, 11, 7}, {4, 11, 8}}, {3, 11, 4, 11}},
      {"skips add up",
       Cat({W(0), W(1), B({2, 10, 2, 1, 2, 5, 0xFD, 9})}),
       Join({{{10, 0, 1}, {11, 0, 2}}, Span(17, 19, 0, 9)}),
       {10, 0, 19, 0}},
      {"count 0 moves by its skip", Cat({W(0), W(1), B({2, 4, 0, 3, 1, 6})}), {{7, 0, 6}}, {7, 0, 7, 0}},
      {"first line 150", Cat({W(150), W(2), B({1, 0, 1, 5}), B({1, 0, 1, 6})}), {{0, 150, 5}, {0, 151, 6}},
       {0, 150, 0, 151}},
      {"run of 128", Cat({W(0), W(1), B({1, 0, 0x80, 4})}), Span(0, 127, 0, 4), {0, 0, 127, 0}},
      {"127 literals", Cat({W(0), W(1), B({1, 0, 127}), Seq(127)}), Seqs(0, 127, 0), {0, 0, 126, 0}},
      {"clipped at the edges", Cat({W(199), W(2), B({1, 250, 0x9C, 3}), B({1, 0, 1, 9})}), Span(250, 319, 199, 3),
       {0, 199, 349, 200}},
      {"negative line", Cat({W(0xFFFF), W(2), B({1, 0, 1, 5}), B({1, 0, 1, 6})}), {{0, 0, 6}}, {0, -1, 0, 0}},
      {"literals cut by the payload's end", Cat({W(0), W(1), B({2, 0, 1, 8, 0, 5, 1, 2})}), {{0, 0, 8}},
       {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    Surface s(320, 200, 0xEE);
    // The rectangle is not part of the surface, so it must be reset before each decode. It starts
    // inverted, {319, 199, 0, 0} here, and stays so when nothing is written.
    s.ResetDirty();
    Fli_DoLCChunk(c.payload.data(), s.bi(), c.payload.data() + c.payload.size());
    ExpectPixels(s, 320, 200, 0xEE, c.writes, c.name);
    EXPECT_EQ(Dirty(), c.dirty) << c.name;
  }
}

TEST(ByteRun, DecodesEveryLineUpToHeight) {
  struct BrunCase {
    Case c;
    uint16_t width;
    int16_t height;
  };
  // The signs are the reverse of DELTA_FLI's: 0xFE is -2 and takes two literals. At width 5 with
  // count 0, two runs of 4 reach 8 pixels; the second is still drawn whole, its last three pixels
  // in the padding.
  const BrunCase cases[] = {
      {{"runs, literals, a count-0 line", Cat({B({2, 3, 7, 0xFE, 1, 2}), B({0, 8, 9}), B({1, 8, 5})}),
        Join({Span(0, 2, 0, 7), {{3, 0, 1}, {4, 0, 2}}, Span(0, 7, 1, 9), Span(0, 7, 2, 5)}), {0, 0, 7, 2}},
       8, 3},
      // A count of 0 takes packets until the line's pixels reach the width.
      {{"count 0: 300 packets to the width", Cat({Brun300(), B({1, 5, 7})}),
        Join({Brun300Pixels(0), Span(0, 4, 1, 7)}), {0, 0, 599, 1}},
       600, 2},
      {{"count 0: the packet reaching the width ends the line", Cat({B({0, 4, 1, 4, 2}), B({1, 2, 9})}),
        Join({Span(0, 3, 0, 1), Span(4, 7, 0, 2), Span(0, 1, 1, 9)}), {0, 0, 7, 1}},
       5, 2},
      {{"count 0: payload ends inside the line", Cat({B({0, 3, 4, 0xFC, 1, 2})}), Span(0, 2, 0, 4),
        {0, 0, 2, 0}},
       8, 3},
      // The count byte ends a line: a run past the width goes on into the
      // padding columns, and the next record is the next line.
      {{"count byte ends the line", Cat({B({1, 7, 4}), B({1, 2, 9}), B({0})}),
        Join({Span(0, 6, 0, 4), Span(0, 1, 1, 9)}), {0, 0, 6, 1}},
       5, 3},
      {{"128 literals, run of 127", Cat({B({1, 0x80}), Seq(128), B({1, 127, 3})}),
        Join({Seqs(0, 128, 0), Span(0, 126, 1, 3)}), {0, 0, 127, 1}},
       256, 2},
      {{"count 0 writes nothing", Cat({B({2, 0, 2, 6})}), Span(0, 1, 0, 6), {0, 0, 1, 0}}, 8, 1},
      {{"height from the header", Cat({B({1, 8, 1}), B({1, 8, 2}), B({1, 8, 3})}),
        Join({Span(0, 7, 0, 1), Span(0, 7, 1, 2)}), {0, 0, 7, 1}},
       8, 2},
      {{"negative height", Cat({B({1, 8, 1})}), {}, {7, 2, 0, 0}}, 8, -1},
      {{"payload ends inside a line", Cat({B({3, 2, 1, 2, 2})}), Join({Span(0, 1, 0, 1), Span(2, 3, 0, 2)}),
        {0, 0, 3, 0}},
       8, 3},
  };
  for (const BrunCase &bc : cases) {
    const Case &c = bc.c;
    // The surface has 3 rows whatever height is passed, so a decoder running past a height of 2
    // would mark row 2.
    Surface s(bc.width, 3, 0xEE);
    s.ResetDirty();
    // Bytes past the payload's end that would show as a run if read.
    Bytes data = Cat({c.payload, B({0x7F, 0x44, 1, 0x7F, 0x44})});
    Fli_DoBrunChunk(data.data(), bc.width, bc.height, s.bi(), data.data() + c.payload.size());
    ExpectPixels(s, bc.width, 3, 0xEE, c.writes, c.name);
    EXPECT_EQ(Dirty(), c.dirty) << c.name;
  }
}

TEST(FliCopy, CopiesWidthBytesPerLine) {
  struct CopyCase {
    const char *name;
    size_t payload;
    int fullRows, lastRowBytes;
    Rect dirty;
  } cases[] = {
      {"whole frame", 321u * 200, 200, 0, {0, 0, 320, 199}},
      {"payload ends inside line 2", 321u * 2 + 10, 2, 10, {0, 0, 320, 2}},
  };
  for (const CopyCase &c : cases) {
    Surface s(321, 200, 0xEE);
    s.ResetDirty();
    Bytes data(c.payload);
    // Row 1 starts at 321 % 251 = 70. A decoder that took the padded 328 bytes a row from the
    // payload would start it at 77.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
    Fli_DoCopyChunk(data.data(), 321, s.bi(), data.data() + data.size());
    std::vector<Px> want;
    // Row fullRows is the partial one: the cut payload gives rows 0 and 1 in full and 10 bytes of
    // row 2.
    for (int y = 0; y <= c.fullRows && y < 200; ++y)
      for (int x = 0; x < (y < c.fullRows ? 321 : c.lastRowBytes); ++x)
        want.push_back({x, y, static_cast<BYTE>((y * 321 + x) % 251)});
    ExpectPixels(s, 321, 200, 0xEE, want, c.name);  // columns 321..327 keep 0xEE
    EXPECT_EQ(Dirty(), c.dirty) << c.name;
  }
}

TEST(Black, ClearsWholeSurfaceWithPadding) {
  struct BlackCase {
    uint16_t w, h;
    Rect dirty;
  } cases[] = {{320, 200, {0, 0, 319, 199}}, {321, 10, {0, 0, 327, 9}}};
  for (auto c : cases) {
    Surface s(c.w, c.h, 0xEE);
    s.ResetDirty();
    Fli_DoBlackChunk(s.bi());
    // At width 321 the rectangle reaches column 327, as the padding is cleared too; FLI_COPY stops
    // at 320.
    ExpectPixels(s, c.w, c.h, 0, {}, "black");
    EXPECT_EQ(Dirty(), c.dirty);
  }
}
