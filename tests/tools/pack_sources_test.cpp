// SPDX-License-Identifier: MIT
// pack from what people make: plain PNG frames (indexed or true colour, with
// --speed and --quantize) and animated GIFs composed as a viewer shows them.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gifwriter.h"
#include "pack_support.h"
#include "readback.h"

namespace {

using namespace packtest;

// Plain PNGs, without flic.json: indexed ones and true-colour ones of at most
// 256 colours pack exactly; more colours stop with the first such frame named.
TEST(PackPlainPngs, TrueColourFramesAndSpeed) {
  OutDir out;
  const std::string dir = out / "png";
  fs::create_directories(dir);
  std::vector<uint8_t> rgb(30 * 20 * 3);
  for (int n = 1; n <= 3; ++n) {
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
      const uint8_t v = uint8_t((i * n / 7) % 200);  // up to 200 colours a frame
      rgb[3 * i] = v, rgb[3 * i + 1] = uint8_t(255 - v), rgb[3 * i + 2] = uint8_t(v / 2 + n);
    }
    WriteRgbPng(dir + "/frame-000" + std::to_string(n) + ".png", 30, 20, rgb);
  }
  ProcessResult r = Tool({"pack", "--speed", "90", dir, out / "a.flc"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Decoded d = DecodeFrames(out / "a.flc");
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.speed, 90);
  ASSERT_EQ(d.frames.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
      const uint8_t v = uint8_t((i * n / 7) % 200);
      ASSERT_EQ(d.frames[n - 1][i], uint32_t(v) << 16 | uint32_t(255 - v) << 8 | uint8_t(v / 2 + n)) << n << " " << i;
    }
  }
  // Frame 2 with 600 colours.
  for (size_t i = 0; i < rgb.size() / 3; ++i) rgb[3 * i] = uint8_t(i), rgb[3 * i + 1] = uint8_t(i >> 8);
  WriteRgbPng(dir + "/frame-0002.png", 30, 20, rgb);
  r = Tool({"pack", dir, out / "b.flc"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("frame-0002.png: more than 256 colours"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out / "b.flc"));
  r = Tool({"pack", "--quantize", dir, out / "b.flc"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("libimagequant"), std::string::npos) << r.err;
  EXPECT_EQ(DecodeFrames(out / "b.flc").frames.size(), 3u);
}

// gif(F) packed: the FLC shows every frame the GIF shows, and the GIF's delay
// becomes the speed.
TEST(PackGif, ComposedFramesExactly) {
  OutDir out;
  auto pics = Wandering(23, 9, 6, 12, 21);
  std::vector<Palette> pals;
  for (size_t n = 0; n < pics.size(); ++n) pals.push_back(RandomPalette(uint32_t(40 + n % 2)));
  flicw::File f = flicw::Encode(flicw::kFlc, pics, pals);
  f.header.speed = 80;
  flicw::TempFile file(f.Build());
  ASSERT_EQ(Tool({"gif", file.path(), out / "a.gif"}).exit_code, 0);
  ProcessResult r = Tool({"pack", out / "a.gif", out / "a.flc"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Animation gif = ReadGif(out / "a.gif");
  Decoded d = DecodeFrames(out / "a.flc");
  ASSERT_EQ(d.error, "");
  EXPECT_EQ(d.speed, 80);
  ASSERT_EQ(d.frames.size(), gif.frames.size());
  for (size_t k = 0; k < gif.frames.size(); ++k) EXPECT_TRUE(d.frames[k] == gif.frames[k].rgb) << "frame " << k + 1;
  // And back: gif of the packed file shows the same pictures.
  ASSERT_EQ(Tool({"gif", out / "a.flc", out / "b.gif"}).exit_code, 0);
  Animation again = ReadGif(out / "b.gif");
  ASSERT_EQ(again.frames.size(), gif.frames.size());
  for (size_t k = 0; k < gif.frames.size(); ++k) EXPECT_TRUE(again.frames[k].rgb == gif.frames[k].rgb) << "frame " << k + 1;
}

TEST(PackGif, DisposalTransparencyLocalTablesInterlace) {
  OutDir out;
  const uint32_t K = 0x000000, R = 0xff0000, G = 0x00ff00, B = 0x0000ff, W = 0xffffff, Y = 0xffff00;
  const std::vector<GifColorType> global{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ASSERT_TRUE(WriteGif(out / "a.gif", 4, 3, global,
           {{0, 0, 4, 3, std::vector<uint8_t>(12, 1), DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 10, false, {}},
            // green at (1, 0), (2, 0) transparent; then cleared to black
            {1, 0, 2, 1, {2, 3}, DISPOSE_BACKGROUND, 3, 10, false, {}},
            // blue at (0, 1) for one frame, then what was under it again
            {0, 1, 1, 1, {3}, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, 20, false, {}},
            // rows of white, yellow, white through a local table, interlaced
            {0, 0, 4, 3, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 2, 2}, DISPOSE_DO_NOT, 2, 10, true,
             {{255, 255, 255}, {255, 255, 0}, {0, 0, 0}, {0, 0, 0}}}}));
  ProcessResult r = Tool({"pack", out / "a.gif", out / "a.flc"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  Decoded d = DecodeFrames(out / "a.flc");
  ASSERT_EQ(d.error, "");
  const std::vector<std::vector<uint32_t>> want{
      {R, R, R, R, R, R, R, R, R, R, R, R},
      {R, G, R, R, R, R, R, R, R, R, R, R},
      {R, K, K, R, B, R, R, R, R, R, R, R},
      {W, W, W, W, Y, Y, Y, Y, W, W, R, R},
  };
  EXPECT_EQ(d.frames, want);
  EXPECT_EQ(d.speed, 100);  // the most common delay; frame 3 keeps its own
  ASSERT_EQ(Tool({"unpack", out / "a.flc", out / "u"}).exit_code, 0);
  EXPECT_NE(ReadFile(out / "u/flic.json").find("\"delay\": 200"), std::string::npos);
}

// A GIF whose frames last 100, 500, 100 and 1000 ms, packed as FLC and as
// FLI: gif and webp of the packed file give each frame its own time back.
TEST(PackGif, FrameDelaysRoundTrip) {
  OutDir out;
  const std::vector<GifColorType> global{{0, 0, 0}, {252, 0, 0}, {0, 252, 0}, {0, 0, 252}};  // FLI's 6 bits
  std::vector<GifImage> images;
  const int cs[] = {10, 50, 10, 100};
  for (int k = 0; k < 4; ++k)
    images.push_back({0, 0, 2, 2, std::vector<uint8_t>(4, uint8_t(k)), DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, cs[k], false, {}});
  ASSERT_TRUE(WriteGif(out / "a.gif", 2, 2, global, images));
  for (const char *kind : {"a.flc", "a.fli"}) {
    std::vector<std::string> pack{"pack", out / "a.gif", out / kind};
    if (std::string(kind) == "a.fli") pack.insert(pack.begin() + 1, "--fli");
    ProcessResult r = Tool(pack);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(Tool({"gif", out / kind, out / "b.gif"}).exit_code, 0);
    ASSERT_EQ(Tool({"webp", out / kind, out / "b.webp"}).exit_code, 0);
    Animation gif = ReadGif(out / "b.gif"), webp = ReadWebp(out / "b.webp");
    ASSERT_EQ(gif.frames.size(), 4u) << kind;
    ASSERT_EQ(webp.frames.size(), 4u) << kind;
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(gif.frames[k].duration, cs[k]) << kind << " frame " << k + 1;
      EXPECT_EQ(webp.frames[k].duration, 10 * cs[k]) << kind << " frame " << k + 1;
    }
  }
}

}  // namespace
