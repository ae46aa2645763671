// SPDX-License-Identifier: MIT
// A hi-colour file through flictool: frames writes 8-bit RGB PNGs with the
// 5- and 6-bit channels widened by repeating their high bits, sums gives
// the CRC-32 of those RGB rows and 0 for the palette, webp is exact, and
// gif reduces the colours with libimagequant, saying so once.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "flic/format.h"
#include "flicwriter.h"
#include "out_dir.h"
#include "readback.h"
#include "run_process.h"

namespace {

using flicw::Bytes;

constexpr int kW = 5, kH = 3;

// Raw pixels (low bytes first) and the 0xRRGGBB each shows.
struct Sample {
  uint32_t raw, rgb;
};
struct Depth {
  const char *name;
  uint16_t type, bits;
  int bytes;
  std::vector<Sample> samples;
};

const Depth kDepths[] = {
    {"15 bits", FLC_HICOLOR_TYPE, 15, 2,
     {{0x7FFF, 0xFFFFFF}, {0x7C00, 0xFF0000}, {0x03E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x0421, 0x080808},
      {0x8000, 0x000000}, {0x4210, 0x848484}}},
    {"16 bits", FLC_HICOLOR_TYPE, 16, 2,
     {{0xFFFF, 0xFFFFFF}, {0xF800, 0xFF0000}, {0x07E0, 0x00FF00}, {0x001F, 0x0000FF}, {0x0821, 0x080408},
      {0x8410, 0x848284}, {0x0020, 0x000400}}},
    // Bytes blue, green, red: read low byte first, the raw value is 0xRRGGBB.
    {"24 bits", FLC_HICOLOR_TYPE, 24, 3,
     {{0x030201, 0x030201}, {0x0000FF, 0x0000FF}, {0xFF0000, 0xFF0000}, {0x00FF00, 0x00FF00}, {0x808080, 0x808080},
      {0x000000, 0x000000}, {0x10E070, 0x10E070}}},
    {"FLC of depth 16", FLC_TYPE, 16, 2, {{0x7FFF, 0xFFFFFF}, {0x0421, 0x080808}, {0x4210, 0x848484}}},
};

Bytes Px(const Depth &d, uint32_t raw) {
  Bytes b;
  for (int k = 0; k < d.bytes; ++k) b.push_back(uint8_t(raw >> (8 * k)));
  return b;
}

// Frame 1 and the ring frame copy the samples in turn; frame 2 changes two
// pixels; frame 3 is black.
struct Case {
  Bytes file;
  std::vector<std::vector<uint32_t>> shown;  // frames 1 to 3, then the ring frame
};

Case Make(const Depth &d) {
  Case c;
  Bytes copy;
  std::vector<uint32_t> one;
  for (int y = 0, i = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x, ++i) {
      const Sample &s = d.samples[size_t(i) % d.samples.size()];
      flicw::Append(copy, Px(d, s.raw));
      one.push_back(s.rgb);
    }
    flicw::Append(copy, Bytes(size_t(d.bytes), 0));  // an odd line's extra pixel
  }
  Bytes lc = {1, 0, 0xFF, 0xFF, 1, 0, 1, 2};  // line 0 skipped; on line 1 from column 1 two pixels
  flicw::Append(lc, Px(d, d.samples[1].raw));
  flicw::Append(lc, Px(d, d.samples[0].raw));
  std::vector<uint32_t> two = one;
  two[kW + 1] = d.samples[1].rgb;
  two[kW + 2] = d.samples[0].rgb;
  flicw::File f;
  f.header.type = d.type;
  f.header.bits_a_pixel = d.bits;
  f.header.width = kW;
  f.header.height = kH;
  f.header.frames = 3;
  f.header.speed = 100;
  f.frames = {flicw::Frame({flicw::Chunk(DTA_COPY, copy)}), flicw::Frame({flicw::Chunk(DTA_LC, lc)}),
              flicw::Frame({flicw::Black()}), flicw::Frame({flicw::Chunk(FLI_COPY, copy)})};
  c.file = f.Build();
  c.shown = {one, two, std::vector<uint32_t>(kW * kH, 0), one};
  return c;
}

Bytes RgbBytes(const std::vector<uint32_t> &px) {
  Bytes b;
  for (uint32_t v : px) b.insert(b.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  return b;
}

// An 8-bit RGB PNG's pixels as 0xRRGGBB; empty if it is another kind.
std::vector<uint32_t> ReadRgbPng(const std::string &path) {
  std::vector<uint32_t> out;
  std::FILE *fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, fp);
    png_read_info(png, info);
    const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8 && w == kW &&
        h == kH) {
      std::vector<uint8_t> row(3 * w);
      for (uint32_t y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (uint32_t x = 0; x < w; ++x) out.push_back(uint32_t(row[3 * x]) << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]);
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return out;
}

}  // namespace

TEST(HiColourTools, FramesSumsAndWebpShowTheWidenedPixels) {
  for (const Depth &d : kDepths) {
    SCOPED_TRACE(d.name);
    OutDir dir;
    const Case c = Make(d);
    const flicw::TempFile file(c.file);
    const std::string in = file.path();

    ProcessResult sums = RunProcess({FLICTOOL, "sums", in});
    ASSERT_EQ(sums.exit_code, 0) << sums.err;
    std::istringstream lines(sums.out);
    for (size_t n = 0; n < c.shown.size(); ++n) {
      unsigned long frame = 0;
      std::string picture, palette, rest;
      lines >> frame >> picture >> palette;
      std::getline(lines, rest);
      const Bytes rgb = RgbBytes(c.shown[n]);
      char want[16];
      std::snprintf(want, sizeof want, "%08lx", crc32(crc32(0L, Z_NULL, 0), rgb.data(), uInt(rgb.size())));
      EXPECT_EQ(picture, want) << "frame " << n + 1;
      EXPECT_EQ(palette, "00000000") << "frame " << n + 1;
    }

    ProcessResult frames = RunProcess({FLICTOOL, "frames", in, dir / "frames"});
    ASSERT_EQ(frames.exit_code, 0) << frames.err;
    for (size_t n = 0; n < c.shown.size(); ++n) {
      char leaf[48];
      std::snprintf(leaf, sizeof leaf, "frames/frame-%04zu.png", n + 1);
      EXPECT_EQ(ReadRgbPng(dir / leaf), c.shown[n]) << leaf;
    }

    ProcessResult webp = RunProcess({FLICTOOL, "webp", in, dir / "out.webp"});
    ASSERT_EQ(webp.exit_code, 0) << webp.err;
    const Animation a = ReadWebp(dir / "out.webp");
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.frames.size(), 3u);
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(a.frames[n].rgb, c.shown[n]) << "webp frame " << n + 1;
  }
}

// A few colours a frame survive the reduction unchanged.
TEST(HiColourTools, GifReducesEachFrameAndSaysSoOnce) {
  for (const Depth &d : kDepths) {
    SCOPED_TRACE(d.name);
    OutDir dir;
    const Case c = Make(d);
    const flicw::TempFile in(c.file);
    ProcessResult gif = RunProcess({FLICTOOL, "gif", in.path(), dir / "out.gif"});
    ASSERT_EQ(gif.exit_code, 0) << gif.err;
    const std::string line = "hi-colour frames are reduced to 256 colours each (libimagequant)";
    EXPECT_NE(gif.err.find(line), std::string::npos) << gif.err;
    EXPECT_EQ(gif.err.find(line), gif.err.rfind(line)) << gif.err;
    const Animation a = ReadGif(dir / "out.gif");
    ASSERT_EQ(a.error, "");
    ASSERT_EQ(a.frames.size(), 3u);
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(a.frames[n].rgb, c.shown[n]) << "gif frame " << n + 1;
  }
}
