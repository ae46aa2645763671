// SPDX-License-Identifier: MIT
// Wide 8-bit pictures against the black-box oracle (tests/flic/oracle.h):
// a BYTE_RUN line of more than 255 packets, whose count byte is 0, and a
// first frame of one FLI_COPY chunk larger than the classic frame buffer.
// Skips when ffmpeg is missing.
#include <gtest/gtest.h>

#include <string>

#include "flic/play/playback.h"
#include "oracle.h"

using flicw::Bytes;

namespace {

uint8_t Pixel(int x, int y) { return uint8_t((x * 7 + y * 13) % 251 + 1); }

// 256 colours that tell every index apart.
flicw::Palette Colours() {
  flicw::Palette pal;
  for (int i = 0; i < 256; ++i) pal[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 37)};
  return pal;
}

// BYTE_RUN lines of literal pairs: 300 packets for 600 pixels, the count byte 0.
Bytes PairLines(int w, int h) {
  Bytes out;
  for (int y = 0; y < h; ++y) {
    out.push_back(uint8_t(w / 2 > 255 ? 0 : w / 2));
    for (int x = 0; x < w; x += 2) out.insert(out.end(), {uint8_t(-2), Pixel(x, y), Pixel(x + 1, y)});
  }
  return out;
}

Bytes CopyPicture(int w, int h) {
  Bytes out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(Pixel(x, y));
  return out;
}

}  // namespace

TEST(WideOracle, LongLinesAndLargeFramesDecodeAsTheOracleShowsThem) {
  if (!flictest::HaveOracle()) GTEST_SKIP() << "skipped: ffmpeg is not installed";
  const struct {
    const char *name;
    int w, h;
    int16_t chunk;
  } cases[] = {
      {"a line of 300 packets, count byte 0", 600, 4, FLI_BYTE_RUN},
      {"an 800 x 600 FLI_COPY of 480,000 bytes", 800, 600, FLI_COPY},
  };
  const flicw::Palette pal = Colours();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    flicw::File file;
    file.header.type = FLC_TYPE;
    file.header.width = uint16_t(c.w);
    file.header.height = uint16_t(c.h);
    file.header.frames = 1;
    file.header.speed = 50;
    const Bytes body = c.chunk == FLI_COPY ? CopyPicture(c.w, c.h) : PairLines(c.w, c.h);
    file.frames = {flicw::Frame({flicw::Color256All(pal), flicw::Chunk(c.chunk, body)}), flicw::Frame({})};
    const Bytes bytes = file.Build();
    flicw::TempFile t(bytes);
    const Bytes oracle = flictest::OracleFrames(t.path(), "rgb24");
    const size_t frame = size_t(c.w) * c.h * 3;
    ASSERT_GE(oracle.size(), frame) << "the oracle gave no first frame";

    Playback p;
    ASSERT_EQ(PlaybackOpenBytes(p, bytes.data(), bytes.size()), OpenResult::ok);
    ASSERT_EQ(PlaybackStep(p), 1);
    Bytes ours;
    for (int y = 0; y < c.h; ++y) {
      const uint8_t *row = p.block + kPixelOffset + size_t(c.h - 1 - y) * p.rowBytes;
      for (int x = 0; x < c.w; ++x) {
        const uint8_t *q = p.block + 40 + 4 * row[x];  // RGBQUAD: blue, green, red
        ours.insert(ours.end(), {q[2], q[1], q[0]});
      }
    }
    PlaybackClose(p);
    EXPECT_TRUE(ours == Bytes(oracle.begin(), oracle.begin() + long(frame))) << "frame 1 differs from the oracle's";
  }
}
