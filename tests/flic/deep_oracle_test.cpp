// SPDX-License-Identifier: MIT
// Hi-colour files against a black-box oracle: ffmpeg's raw frames of files
// written here (every frame, then the ring frame as one more picture) equal
// the playback's surface rows, byte for byte. Skips when ffmpeg is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bytes.h"
#include "oracle.h"
#include "flic/play/playback.h"
#include "testutil.h"

using namespace flictest;
using flicw::Bytes;

namespace {

// width x height pixels of b bytes, rows top first, no padding.
struct Pic {
  int w, h, b;
  Bytes px;
  const uint8_t *at(int x, int y) const { return &px[(size_t(y) * w + x) * b]; }
  bool Same(int x1, int x2, int y) const { return std::memcmp(at(x1, y), at(x2, y), size_t(b)) == 0; }
};

// A picture with runs, noise and a moving block; 15-bit pixels keep bit 15 clear.
Pic Draw(int w, int h, int depth, int frame) {
  const int b = Fli_depth_bytes(depth);
  Pic p{w, h, b, Bytes(size_t(w) * h * b)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool block = x >= 2 + 3 * frame && x < 7 + 3 * frame && y >= 1 && y < 5;
      const bool flat = (x / 4 + y) % 3 == 0;
      uint32_t v = block ? 0x7C1F : flat ? 0x03E0 + uint32_t(y) : uint32_t(x * 2654435761u ^ y * 40503u ^ frame);
      if (b == 3) v = block ? 0x2040FF : flat ? 0x00FF00u + uint32_t(y) : v * 2246822519u;
      if (depth == 15) v &= 0x7FFF;
      for (int k = 0; k < b; ++k) p.px[(size_t(y) * w + x) * b + k] = uint8_t(v >> (8 * k));
    }
  return p;
}

// Packets of one line of n units of b bytes: a run of 2 or more equal units
// as count > 0 and one unit, else literals as count < 0.
void Runs(Bytes &out, const uint8_t *line, int n, int b) {
  auto same = [&](int i, int j) { return std::memcmp(line + i * b, line + j * b, size_t(b)) == 0; };
  for (int x = 0; x < n;) {
    int run = 1;
    while (x + run < n && run < 127 && same(x, x + run)) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(run));
      out.insert(out.end(), line + x * b, line + (x + 1) * b);
      x += run;
      continue;
    }
    int lit = 1;
    while (x + lit < n && lit < 127 && !(x + lit + 1 < n && same(x + lit, x + lit + 1))) ++lit;
    out.push_back(uint8_t(-lit));
    out.insert(out.end(), line + x * b, line + (x + lit) * b);
    x += lit;
  }
}

// DTA_BRUN by pixel, or BYTE_RUN over the line's bytes.
Bytes Brun(const Pic &p, bool bytes) {
  Bytes out;
  for (int y = 0; y < p.h; ++y) {
    out.push_back(0);
    if (bytes) Runs(out, p.at(0, y), p.w * p.b, 1);
    else Runs(out, p.at(0, y), p.w, p.b);
  }
  return out;
}

// A line of an odd width carries one pixel more (here 0x5A bytes).
Bytes Copy(const Pic &p) {
  Bytes out;
  for (int y = 0; y < p.h; ++y) {
    out.insert(out.end(), p.at(0, y), p.at(0, y) + p.w * p.b);
    if (p.w % 2) out.insert(out.end(), size_t(p.b), 0x5A);
  }
  return out;
}

// DTA_LC / DELTA_FLC from prev to next: skipped lines as a negative word,
// changed pixels as literals or runs of 3 or more (widths below 256).
Bytes Delta(const Pic &prev, const Pic &next) {
  Bytes out = W(0);
  uint16_t lines = 0;
  int skip = 0;
  for (int y = 0; y < next.h; ++y) {
    Bytes packets;
    uint16_t count = 0;
    int x = 0, last = 0;
    while (x < next.w) {
      if (std::memcmp(prev.at(x, y), next.at(x, y), size_t(next.b)) == 0) {
        ++x;
        continue;
      }
      int run = 1;
      while (x + run < next.w && run < 127 && next.Same(x, x + run, y)) ++run;
      packets.push_back(uint8_t(x - last));
      if (run >= 3) {
        packets.push_back(uint8_t(-run));
        packets.insert(packets.end(), next.at(x, y), next.at(x + 1, y));
      } else {
        int n = 1;
        while (x + n < next.w && n < 127 && std::memcmp(prev.at(x + n, y), next.at(x + n, y), size_t(next.b)) != 0)
          ++n;
        run = n;
        packets.push_back(uint8_t(n));
        packets.insert(packets.end(), next.at(x, y), next.at(x + n, y));
      }
      ++count;
      x += run;
      last = x;
    }
    if (count == 0) {
      ++skip;
      continue;
    }
    if (skip > 0) flicw::Append(out, W(uint16_t(-skip)));
    skip = 0;
    flicw::Append(out, Cat({W(count), packets}));
    ++lines;
  }
  out[0] = uint8_t(lines);
  out[1] = uint8_t(lines >> 8);
  return out;
}

struct Fixture {
  const char *name;
  uint16_t type, bits;
  int depth;
  const char *pixFmt;
  int16_t first, delta, copy;  // the chunk kinds of frame 1, the deltas and frame 3
};

Bytes Build(const Fixture &f, int w, int h) {
  const Pic p1 = Draw(w, h, f.depth, 0), p2 = Draw(w, h, f.depth, 1), p3 = Draw(w, h, f.depth, 2);
  auto image = [&](int16_t type, const Pic &p) {
    return flicw::Chunk(type, type == FLI_COPY || type == DTA_COPY ? Copy(p) : Brun(p, type == FLI_BYTE_RUN));
  };
  flicw::File file;
  file.header.type = f.type;
  file.header.bits_a_pixel = f.bits;
  file.header.width = uint16_t(w);
  file.header.height = uint16_t(h);
  file.header.speed = 50;
  file.header.frames = 4;
  // Frame 1 keeps a palette chunk, as some writers leave one there.
  file.frames = {flicw::Frame({flicw::Color256({{0, {{255, 0, 0}}}}), image(f.first, p1)}),
                 flicw::Frame({flicw::Chunk(f.delta, Delta(p1, p2))}),
                 flicw::Frame({image(f.copy, p3)}),
                 flicw::Frame({flicw::Black(), flicw::Chunk(f.delta, Delta(Pic{w, h, p1.b, Bytes(p1.px.size())}, p2))}),
                 flicw::Frame({flicw::Chunk(f.delta, Delta(p2, p1))})};  // the ring frame
  return file.Build();
}

}  // namespace

TEST(DeepOracle, PixelsEqualTheOraclesRawFrames) {
  if (!HaveOracle()) GTEST_SKIP() << "skipped: ffmpeg is not installed";
  const Fixture fixtures[] = {
      {"15 bits", FLC_HICOLOR_TYPE, 15, 15, "rgb555le", DTA_BRUN, DTA_LC, DTA_COPY},
      {"16 bits", FLC_HICOLOR_TYPE, 16, 16, "rgb565le", FLI_BYTE_RUN, FLC_DELTA, FLI_COPY},
      {"24 bits", FLC_HICOLOR_TYPE, 24, 24, "bgr24", DTA_BRUN, DTA_LC, FLI_COPY},
      {"24 bits, the FLC chunk kinds", FLC_HICOLOR_TYPE, 24, 24, "bgr24", FLI_BYTE_RUN, FLC_DELTA, DTA_COPY},
      {"FLC of depth 16", FLC_TYPE, 16, 15, "rgb555le", FLI_BYTE_RUN, FLC_DELTA, FLI_COPY},
  };
  for (const Fixture &f : fixtures)
    for (int w : {13, 24}) {
      const int h = 9;
      SCOPED_TRACE(std::string(f.name) + ", width " + std::to_string(w));
      const Bytes bytes = Build(f, w, h);
      flicw::TempFile file(bytes);
      const Bytes oracle = OracleFrames(file.path(), f.pixFmt);
      const size_t frame = size_t(w) * h * Fli_depth_bytes(f.depth);
      ASSERT_EQ(oracle.size(), 5 * frame);  // four frames and the ring frame
      Playback p;
      ASSERT_EQ(PlaybackOpenBytes(p, bytes.data(), bytes.size()), OpenResult::ok);
      ASSERT_EQ(p.depth, f.depth);
      for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(PlaybackStep(p), 0);
        Bytes ours;
        for (int y = 0; y < h; ++y) {
          const uint8_t *row = p.block + kPixelOffset + size_t(h - 1 - y) * p.rowBytes;
          ours.insert(ours.end(), row, row + frame / h);
        }
        EXPECT_EQ(ours, Bytes(oracle.begin() + long(k * frame), oracle.begin() + long((k + 1) * frame)))
            << "frame " << k + 1;
      }
      PlaybackClose(p);
    }
}
