// SPDX-License-Identifier: MIT
// Hi-colour files through playback: the surface header each depth gets, the
// ring frame and the loop, the return to the first frame, and headers that
// must be refused or bounded.
#include <gtest/gtest.h>

#include <cstring>

#include "bytes.h"
#include "flic/play/playback.h"
#include "host/api/gdi.h"
#include "testutil.h"

using namespace flictest;
using flicw::Bytes;

namespace {

BITMAPINFOHEADER HeaderOf(const BYTE *block) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, block, sizeof h);
  return h;
}

Bytes HiColour(uint16_t type, uint16_t bits, uint16_t w, uint16_t h, std::vector<Bytes> frames) {
  flicw::File f;
  f.header.type = type;
  f.header.bits_a_pixel = bits;
  f.header.width = w;
  f.header.height = h;
  f.header.frames = static_cast<uint16_t>(frames.size() - 1);  // the last one is the ring frame
  f.frames = std::move(frames);
  return f.Build();
}

// Row y of the surface, its first `bytes` bytes.
Bytes RowOf(const Playback &p, int y, size_t bytes) {
  const BYTE *r = p.block + kPixelOffset + static_cast<size_t>(p.height - 1 - y) * p.rowBytes;
  return {r, r + bytes};
}

}  // namespace

TEST(DeepSurfaceHeader, EachDepthGetsItsLayout) {
  struct Case {
    uint16_t type, bits;
    int depth;
    WORD bitCount;
    DWORD compression;
    uint32_t rowBytes;  // of a picture 5 wide: 8 pixels a row
    DWORD clrUsed;
    bool masks;
  } cases[] = {
      {FLC_TYPE, 8, 8, 8, BI_RGB, 8, 256, false},
      {FLC_TYPE, 16, 15, 16, BI_RGB, 16, 0, false},
      {FLC_HICOLOR_TYPE, 15, 15, 16, BI_RGB, 16, 0, false},
      {FLC_HICOLOR_TYPE, 16, 16, 16, FLI_BI_BITFIELDS, 16, 0, true},
      {FLC_HICOLOR_TYPE, 24, 24, 24, BI_RGB, 24, 0, false},
      {FLC_HI15_TYPE, 16, 15, 16, BI_RGB, 16, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.bits));
    const Bytes file = HiColour(c.type, c.bits, 5, 3, {flicw::Frame({}), flicw::Frame({})});
    Playback p;
    ASSERT_EQ(PlaybackOpenBytes(p, file.data(), file.size()), OpenResult::ok);
    EXPECT_EQ(p.depth, c.depth);
    EXPECT_EQ(p.stride, 8);
    EXPECT_EQ(p.rowBytes, c.rowBytes);
    const BITMAPINFOHEADER h = HeaderOf(p.block);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 8);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    EXPECT_EQ(h.biCompression, c.compression);
    EXPECT_EQ(h.biSizeImage, c.rowBytes * 3);
    EXPECT_EQ(h.biClrUsed, c.clrUsed);
    EXPECT_EQ(Fli_surface_depth(p.block), c.depth);
    uint32_t masks[3];
    std::memcpy(masks, p.block + 40, sizeof masks);
    EXPECT_EQ(masks[0], c.masks ? 0xF800u : 0u);
    EXPECT_EQ(masks[1], c.masks ? 0x07E0u : 0u);
    EXPECT_EQ(masks[2], c.masks ? 0x001Fu : 0u);
    PlaybackFirst(p);  // clears the pixels, keeps the masks
    EXPECT_EQ(std::memcmp(p.block + 40, masks, sizeof masks), 0);
    PlaybackClose(p);
  }
}

// Frame 1 copies A, frame 2 changes it to B, the ring frame leads back to A;
// after it playback goes on at frame 2.
TEST(DeepPlayback, RingFrameAndLoop) {
  const Bytes a = Cat({Seq(6, 1), Seq(6, 20)}), b = Cat({Seq(6, 1), B({9, 9, 8, 8, 7, 7})});
  const Bytes copyA = Cat({Seq(6, 1), W(0xEEEE), Seq(6, 20), W(0xEEEE)});  // odd lines carry one pixel more
  const Bytes toB = Cat({W(1), W(0xFFFF), W(1), B({0, 3}), B({9, 9, 8, 8, 7, 7})});
  const Bytes toA = Cat({W(1), W(0xFFFF), W(1), B({0, 3}), Seq(6, 20)});
  const Bytes file = HiColour(FLC_HICOLOR_TYPE, 16, 3, 2,
                              {flicw::Frame({flicw::Chunk(DTA_COPY, copyA)}), flicw::Frame({flicw::Chunk(DTA_LC, toB)}),
                               flicw::Frame({flicw::Chunk(DTA_LC, toA)})});
  Playback p;
  ASSERT_EQ(PlaybackOpenBytes(p, file.data(), file.size()), OpenResult::ok);
  const Bytes *want[] = {&a, &b, &a, &b, &a, &b};
  for (int step = 0; step < 6; ++step) {
    ASSERT_EQ(PlaybackStep(p), 0) << step;
    EXPECT_EQ(Cat({RowOf(p, 0, 6), RowOf(p, 1, 6)}), *want[step]) << "step " << step;
  }
  PlaybackFirst(p);
  EXPECT_EQ(RowOf(p, 1, 6), Bytes(6, 0));
  ASSERT_EQ(PlaybackStep(p), 0);
  EXPECT_EQ(Cat({RowOf(p, 0, 6), RowOf(p, 1, 6)}), a);
  PlaybackClose(p);
}

TEST(DeepPlayback, HostileHeadersAreRefusedOrBounded) {
  struct Case {
    const char *name;
    uint16_t type, bits, w, h;
    OpenResult result;
  } cases[] = {
      {"the largest picture at 24 bits: no surface", FLC_HICOLOR_TYPE, 24, FLI_MAX_WIDTH, FLI_MAX_HEIGHT,
       OpenResult::no_surface},
      {"65535 wide at 24 bits: a surface of no columns, as at 8 bits", FLC_HICOLOR_TYPE, 24, 65535, 65535,
       OpenResult::ok},
      {"depth 9", FLC_HICOLOR_TYPE, 9, 16, 16, OpenResult::not_animation},
      {"depth 32", FLC_HICOLOR_TYPE, 32, 16, 16, OpenResult::not_animation},
      {"the game's type at depth 24", FLC_HI15_TYPE, 24, 16, 16, OpenResult::not_animation},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = HiColour(c.type, c.bits, c.w, c.h, {flicw::Frame({flicw::Black()}), flicw::Frame({})});
    Playback p;
    EXPECT_EQ(PlaybackOpenBytes(p, file.data(), file.size()), c.result);
    if (c.result == OpenResult::ok) {
      EXPECT_EQ(p.rowBytes, 0u);
      EXPECT_EQ(PlaybackStep(p), 0);
      PlaybackClose(p);
    }
    EXPECT_EQ(p.file, nullptr);  // nothing held
    flicw::TempFile t(file);
    const char *why = CheckAnimationFile(t.c_str());
    if (c.result == OpenResult::not_animation) EXPECT_STREQ(why, "a hi-colour depth that does not play");
    else EXPECT_EQ(why, nullptr);
  }
}

// A 24-bit frame body past the classic frame buffer is read whole within
// 2 x width x height x 3 + 64 KiB.
TEST(DeepPlayback, LargeBodyBoundCountsBytesAPixel) {
  constexpr uint16_t kW = 400, kH = 300;
  Bytes rows(size_t(kW) * kH * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(1 + i % 253);
  const Bytes copy = flicw::Chunk(DTA_COPY, rows);  // 360,006 bytes: within 8-bit's bound, past the classic buffer
  const size_t pad = 2 * size_t(kW) * kH * 3 + 65536 - copy.size();  // the body exactly at the 24-bit bound
  const Bytes file = HiColour(FLC_HICOLOR_TYPE, 24, kW, kH,
                              {flicw::Frame({copy, flicw::RawChunk(int32_t(pad), 99, Bytes(pad - 6))}),
                               flicw::Frame({})});
  Playback p;
  ASSERT_EQ(PlaybackOpenBytes(p, file.data(), file.size()), OpenResult::ok);
  ASSERT_EQ(PlaybackStep(p), 0);
  EXPECT_EQ(RowOf(p, kH - 1, size_t(kW) * 3), Bytes(rows.end() - kW * 3, rows.end()));
  PlaybackClose(p);
}
