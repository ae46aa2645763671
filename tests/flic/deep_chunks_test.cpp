// SPDX-License-Identifier: MIT
// Hi-colour chunks through the reader: every image chunk kind at 15, 16 and
// 24 bits a pixel, on odd and even widths, from a frame 1 that copies a
// known picture, with runs at the edges, skipped lines and cut payloads.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bytes.h"
#include "deep_surface.h"
#include "testutil.h"

using namespace flictest;
using flicw::Bytes;

namespace {

// Runs hi-colour chunks through the file reader and compares the surface bytes, padding included,
// with a picture built here. Each case becomes frame 2 of a small file whose frame 1 copies a
// known picture, so both changed and untouched pixels can be checked. A case's functions take a
// Geometry and give the payload, the edits to frame 1's picture and the dirty rectangle. The
// frames must be read in order, since the second builds on the first.
constexpr int kHeight = 3;

// A picture as the surface holds it: rows of stride pixels, top first.
struct Pixels {
  // stride has to be declared before bytes: members are initialised in declaration order, and the
  // size of bytes is worked out from stride.
  int width, stride, b;
  std::vector<BYTE> bytes;

  Pixels(int w, int bytesAPixel) : width(w), stride(eight(static_cast<uint16_t>(w))), b(bytesAPixel),
        bytes(static_cast<size_t>(stride) * kHeight * bytesAPixel, 0) {}
  // x may run past width into the padding, up to stride - 1. With stride 8 and 3 bytes a pixel,
  // (2, 1) is at byte (8 + 2) * 3 = 30.
  BYTE *at(int x, int y) { return &bytes[(static_cast<size_t>(y) * stride + x) * b]; }
  // Pixel x of row y: distinct, nonzero bytes that depend on the seed.
  static Bytes Of(int x, int y, int b, int seed) {
    Bytes out;
    // Pixel (2, 1) with seed 100 starts with 100 + 32 + 5 + 1 = 138, then 141. At 8 columns, 3
    // rows and 3 bytes the largest value is 229, so the pictures never wrap.
    for (int k = 0; k < b; ++k) out.push_back(static_cast<uint8_t>(seed + 16 * x + 5 * y + 3 * k + 1));
    return out;
  }
  void Set(int x, int y, const Bytes &px) { std::memcpy(at(x, y), px.data(), static_cast<size_t>(b)); }
  // The picture of that seed in the first `width` columns.
  static Pixels Picture(int w, int b, int seed) {
    Pixels p(w, b);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < w; ++x) p.Set(x, y, Of(x, y, b, seed));
    return p;
  }
  // Pixels x0 .. x1 - 1 of row y of the picture of that seed, as a payload.
  static Bytes Line(int x0, int x1, int y, int b, int seed) {
    Bytes out;
    for (int x = x0; x < x1; ++x) flicw::Append(out, Of(x, y, b, seed));
    return out;
  }
};

constexpr int kBase = 0, kNew = 100;  // seeds of frame 1's picture and of a case's

Bytes Cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}

struct Geometry {
  int w, b, stride;
  Bytes Q(int y) const { return Pixels::Line(0, w, y, b, kNew); }  // row y of the new picture
  Bytes X() const { return Pixels::Of(7, 7, b, 50); }              // a pixel of neither picture
};

struct Case {
  const char *name;
  int16_t type;
  std::function<Bytes(const Geometry &)> payload;
  // The surface after the chunk, from frame 1's picture; and the dirty rectangle.
  std::function<void(const Geometry &, Pixels &)> expect;
  std::function<Rect(const Geometry &)> dirty;
};

void CopyRow(Pixels &want, const Geometry &g, int y) {
  for (int x = 0; x < g.w; ++x) want.Set(x, y, Pixels::Of(x, y, g.b, kNew));
}
void AllNew(const Geometry &g, Pixels &want) {
  for (int y = 0; y < kHeight; ++y) CopyRow(want, g, y);
}
Rect Whole(const Geometry &g) { return {0, 0, static_cast<int16_t>(g.w - 1), kHeight - 1}; }
// Left and top at their largest, right and bottom at 0: the rectangle as it stands when nothing
// was drawn.
Rect Empty(const Geometry &g) { return {static_cast<int16_t>(g.stride - 1), kHeight - 1, 0, 0}; }
// COPY's lines of the new picture; a line of an odd width carries one more
// pixel, which the decoder passes over.
Bytes Rows(const Geometry &g) {
  // At width 5 a row takes 6 pixels of payload. The extra one belongs to neither picture, so it
  // would show if it were drawn.
  const Bytes pad = g.w % 2 ? g.X() : Bytes{};
  return Cat({g.Q(0), pad, g.Q(1), pad, g.Q(2), pad});
}
// B cuts the result to a byte, so Neg(5) goes into the payload as 0xFB.
int8_t Neg(int n) { return static_cast<int8_t>(-n); }

// DTA_BRUN, DTA_LC and DELTA_FLC count in pixels here, BYTE_RUN in bytes. A literal packet cut
// short by the payload's end draws nothing, not even its complete pixels, while a cut copy keeps
// the complete ones.
const Case kCases[] = {
    {"DTA_COPY", DTA_COPY, Rows, AllNew, Whole},
    {"FLI_COPY", FLI_COPY, Rows, AllNew, Whole},
    {"DTA_COPY cut inside a pixel", DTA_COPY,
     [](const Geometry &g) { return Cut(Rows(g), static_cast<size_t>((g.w + g.w % 2) * g.b + g.b + 1)); },
     [](const Geometry &g, Pixels &want) {
       // At width 5 and 2 bytes a pixel the cut leaves 6 * 2 + 2 + 1 = 15 bytes: row 0 with its
       // extra pixel, one pixel of row 1, and a lone byte that must not be drawn.
       CopyRow(want, g, 0);
       want.Set(0, 1, Pixels::Of(0, 1, g.b, kNew));
     },
     [](const Geometry &g) { return Rect{0, 0, static_cast<int16_t>(g.w - 1), 1}; }},
    {"DTA_BRUN literals, a run over the line, runs at both edges", DTA_BRUN,
     [](const Geometry &g) {
       return Cat({B({0x55, Neg(g.w)}), g.Q(0),                   // count byte ignored
                   B({1, g.w}), Pixels::Of(0, 1, g.b, kNew),      // one run of the line
                   B({0, 1}), Pixels::Of(0, 2, g.b, kNew), B({Neg(g.w - 2)}), Pixels::Line(1, g.w - 1, 2, g.b, kNew),
                   B({1}), Pixels::Of(g.w - 1, 2, g.b, kNew)});
     },
     [](const Geometry &g, Pixels &want) {
       CopyRow(want, g, 0);
       for (int x = 0; x < g.w; ++x) want.Set(x, 1, Pixels::Of(0, 1, g.b, kNew));
       CopyRow(want, g, 2);
     },
     Whole},
    {"DTA_BRUN run past the surface is clipped", DTA_BRUN,
     [](const Geometry &g) { return Cat({B({1, 20}), g.X(), B({1, Neg(g.w)}), g.Q(1), B({1, Neg(g.w)}), g.Q(2)}); },
     [](const Geometry &g, Pixels &want) {
       // The run of 20 is longer than the row; the rest is dropped, and the next record still
       // starts row 1.
       for (int x = 0; x < g.stride; ++x) want.Set(x, 0, g.X());  // the padding columns too
       CopyRow(want, g, 1);
       CopyRow(want, g, 2);
     },
     [](const Geometry &g) { return Rect{0, 0, static_cast<int16_t>(g.stride - 1), kHeight - 1}; }},
    {"DTA_BRUN literals cut by the payload's end", DTA_BRUN,
     [](const Geometry &g) { return Cat({B({1, Neg(g.w)}), Pixels::Line(0, g.w - 1, 0, g.b, kNew)}); },
     [](const Geometry &, Pixels &) {}, Empty},
    {"BYTE_RUN over the line's bytes, count byte ignored", FLI_BYTE_RUN,
     [](const Geometry &g) {
       const Bytes q0 = g.Q(0);
       // One literal byte, then w * b - 1 more, so the packets meet inside the first pixel: 1 + 9
       // bytes at width 5 and 2 bytes a pixel.
       return Cat({B({1, 0xFF, q0[0], Neg(g.w * g.b - 1)}), Bytes(q0.begin() + 1, q0.end()),  // a pixel split
                   B({0, g.w * g.b, 0x42}),                                                  // one byte's run
                   B({9, Neg(g.w * g.b)}), g.Q(2)});
     },
     [](const Geometry &g, Pixels &want) {
       CopyRow(want, g, 0);
       std::memset(want.at(0, 1), 0x42, static_cast<size_t>(g.w * g.b));
       CopyRow(want, g, 2);
     },
     Whole},
    {"BYTE_RUN run past the surface is clipped", FLI_BYTE_RUN,
     [](const Geometry &g) { return Cat({B({1, 127, 0x42}), B({1, Neg(g.w * g.b)}), g.Q(1), B({1, Neg(g.w * g.b)}), g.Q(2)}); },
     [](const Geometry &g, Pixels &want) {
       std::memset(want.at(0, 0), 0x42, static_cast<size_t>(g.stride * g.b));
       CopyRow(want, g, 1);
       CopyRow(want, g, 2);
     },
     [](const Geometry &g) { return Rect{0, 0, static_cast<int16_t>(g.stride - 1), kHeight - 1}; }},
    {"DTA_LC skips a line, literals and runs, one into the padding", DTA_LC,
     [](const Geometry &g) {
       // 0xFFFF is -1 and skips row 0; it is not one of the 2 lines counted. In row 1, skip 1 and
       // two literals fill columns 1 and 2, then skip 1 and 0xFE (-2) put a run at 4 and 5.
       return Cat({W(2), W(0xFFFF), W(2), B({1, 2}), Pixels::Line(1, 3, 1, g.b, kNew), B({1, 0xFE}), g.X(),
                   W(1), B({0, Neg(g.w)}), g.X()});
     },
     [](const Geometry &g, Pixels &want) {
       want.Set(1, 1, Pixels::Of(1, 1, g.b, kNew));
       want.Set(2, 1, Pixels::Of(2, 1, g.b, kNew));
       want.Set(4, 1, g.X());
       // Column 5 is padding at width 5 and is still drawn, so the rectangle reaches 5 there and 7
       // at width 8.
       want.Set(5, 1, g.X());
       for (int x = 0; x < g.w; ++x) want.Set(x, 2, g.X());
     },
     [](const Geometry &g) { return Rect{0, 1, static_cast<int16_t>(g.w > 6 ? g.w - 1 : 5), 2}; }},
    {"DELTA_FLC by pixel", FLC_DELTA,
     [](const Geometry &g) { return Cat({W(1), W(1), B({2, 0xFD}), g.X()}); },  // -3: one pixel thrice
     [](const Geometry &g, Pixels &want) {
       for (int x = 2; x < 5; ++x) want.Set(x, 0, g.X());
     },
     [](const Geometry &) { return Rect{2, 0, 4, 0}; }},
    {"DTA_LC skip past the surface ends the chunk", DTA_LC,
     [](const Geometry &g) { return Cat({W(2), W(static_cast<uint16_t>(-kHeight)), W(1), B({0, 0xFF}), g.X()}); },
     [](const Geometry &, Pixels &) {}, Empty},
    {"DTA_LC literals cut by the payload's end", DTA_LC,
     [](const Geometry &g) { return Cat({W(1), W(1), B({0, 3}), Pixels::Line(0, 2, 0, g.b, kNew)}); },
     [](const Geometry &, Pixels &) {}, Empty},
    {"BLACK", FLI_BLACK, [](const Geometry &) { return Bytes{}; },
     [](const Geometry &, Pixels &want) { std::fill(want.bytes.begin(), want.bytes.end(), 0); },
     [](const Geometry &g) { return Rect{0, 0, static_cast<int16_t>(g.stride - 1), kHeight - 1}; }},
    {"COLOR_256 skipped", FLI_COLOR_256, [](const Geometry &) { return Cat({W(1), B({0, 0}), Fill(768, 0x3F)}); },
     [](const Geometry &, Pixels &) {}, Empty},
    {"DELTA_FLI skipped", FLI_DELTA, [](const Geometry &) { return Cat({W(0), W(1), B({1, 0, 1, 9})}); },
     [](const Geometry &, Pixels &) {}, Empty},
};

Bytes DeepFile(int depth, int w, const Bytes &second) {
  flicw::File f;
  f.header.type = FLC_HICOLOR_TYPE;
  f.header.bits_a_pixel = static_cast<uint16_t>(depth);
  f.header.width = static_cast<uint16_t>(w);
  f.header.height = kHeight;
  f.header.frames = 2;
  const int b = Fli_depth_bytes(depth);
  Bytes rows;
  // An odd width needs the extra pixel here as well, or the decoder would pass over the first
  // pixel of the next row.
  for (int y = 0; y < kHeight; ++y) flicw::Append(rows, Pixels::Line(0, w + w % 2, y, b, kBase));
  f.frames = {flicw::Frame({flicw::Chunk(DTA_COPY, rows)}), second};
  return f.Build();
}

}  // namespace

TEST(DeepChunks, DecodeAtEachDepthAndWidth) {
  for (int depth : {15, 16, 24})
    for (int w : {5, 8})
      for (const Case &c : kCases) {
        const Geometry g{w, Fli_depth_bytes(depth), eight(static_cast<uint16_t>(w))};
        const std::string name = std::string(c.name) + " at depth " + std::to_string(depth) + ", width " +
                                 std::to_string(w);
        flicw::TempFile file(DeepFile(depth, w, flicw::Frame({flicw::Chunk(c.type, c.payload(g))})));
        Fli_fptr f = Fli_open(file.c_str());
        ASSERT_NE(f, nullptr) << name;
        DeepSurface s(static_cast<uint16_t>(w), kHeight, depth);
        EXPECT_EQ(Fli_read_next_frame(f, s.bi()), 0) << name;
        Pixels want = Pixels::Picture(w, g.b, kBase);
        // This one stops the test: if frame 1 is wrong, comparing frame 2 says nothing.
        ASSERT_EQ(s.Rows(), want.bytes) << name << ": frame 1";
        EXPECT_EQ(Fli_read_next_frame(f, s.bi()), 0) << name;  // no palette change
        c.expect(g, want);
        EXPECT_EQ(s.Rows(), want.bytes) << name;
        // Nothing here resets the rectangle between the two reads, so the cases that draw nothing
        // match only if the reader starts it afresh for frame 2.
        EXPECT_EQ(Dirty(), c.dirty(g)) << name;
        EXPECT_TRUE(s.Intact()) << name;
        Fli_close(f);
      }
}
