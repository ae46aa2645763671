// SPDX-License-Identifier: MIT
// pack of RGB frames into hi-colour files at each depth: the pixels a
// widely used decoder (ffmpeg, run as a black box) reads back are the
// frames', byte for byte, through every chunk kind pack chooses; and what
// flic.json's type and depth make of the frames.
#include <array>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "pack_support.h"

namespace {

using namespace packtest;
using flicw::Bytes;
using nlohmann::json;

// A picture at a depth's own precision: each pixel's channels, of 5 bits
// (green 6 at depth 16) or 8 at depth 24.
struct Channels {
  int w = 0, h = 0;
  std::vector<std::array<unsigned, 3>> px;
};

int GreenBits(int depth) { return depth == 16 ? 6 : depth == 24 ? 8 : 5; }

// The 8-bit channel a PNG holds for v of `bits` bits: its high bits repeated.
uint8_t Widen(unsigned v, int bits) { return uint8_t(bits == 8 ? v : v << (8 - bits) | v >> (2 * bits - 8)); }

std::vector<uint8_t> Rgb(const Channels &c, int depth) {
  std::vector<uint8_t> rgb;
  for (const auto &p : c.px)
    rgb.insert(rgb.end(), {Widen(p[0], depth == 24 ? 8 : 5), Widen(p[1], GreenBits(depth)), Widen(p[2], depth == 24 ? 8 : 5)});
  return rgb;
}

// The pixels as the file holds them: 15-bit 0RRRRRGGGGGBBBBB, 16-bit 5-6-5,
// both little-endian, 24-bit blue, green, red.
std::vector<uint8_t> FilePixels(const Channels &c, int depth) {
  std::vector<uint8_t> out;
  for (const auto &p : c.px) {
    if (depth == 24) {
      out.insert(out.end(), {uint8_t(p[2]), uint8_t(p[1]), uint8_t(p[0])});
      continue;
    }
    const unsigned v = p[0] << (5 + GreenBits(depth)) | p[1] << 5 | p[2];
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  return out;
}

// Frames that call for each choice: 1 a gradient with a flat right part
// (runs and literals), 2 a few pixels changed, one 290 pixels after the
// last (a skip past 255), 3 noise (literals of 128, no good delta), 4 black,
// 5 black again (no chunk), 6 one flat colour but the last column (runs
// of 127 to the edge).
std::vector<Channels> Frames(int w, int depth) {
  const int h = 7;
  const unsigned top = depth == 24 ? 255 : 31, green = (1u << GreenBits(depth)) - 1;
  std::mt19937 rng(unsigned(w * depth));
  std::vector<Channels> f(6, Channels{w, h, std::vector<std::array<unsigned, 3>>(size_t(w) * h)});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      f[0].px[i] = x < 200 ? std::array<unsigned, 3>{x % (top + 1), (x / 7 + y) % (green + 1), (3 * y) % (top + 1)}
                           : std::array<unsigned, 3>{1, 2, 3};
      f[2].px[i] = {unsigned(rng() % (top + 1)), unsigned(rng() % (green + 1)), unsigned(rng() % (top + 1))};
      f[5].px[i] = x == w - 1 ? std::array<unsigned, 3>{top, 0, 0} : std::array<unsigned, 3>{2, green, 1};
    }
  f[1] = f[0];
  f[1].px[3 * size_t(w) + 150] = {top, 0, 0};
  f[1].px[5 * size_t(w) + 2] = {5, 5, 5};
  f[1].px[5 * size_t(w) + 292] = {0, green, 0};
  return f;
}

// Each depth at an odd and an even width.
struct DepthCase {
  const char *type;
  int depth;           // the header's depth
  int pixels;          // the depth the file's pixels have
  int width;
  const char *format;  // ffmpeg's raw pixel format for them
};

const DepthCase kDepths[] = {
    {"hi-colour", 15, 15, 301, "rgb555le"}, {"hi-colour", 15, 15, 300, "rgb555le"},
    {"hi-colour", 16, 16, 301, "rgb565le"}, {"hi-colour", 16, 16, 300, "rgb565le"},
    {"hi-colour", 24, 24, 301, "bgr24"},    {"hi-colour", 24, 24, 300, "bgr24"},
    {"FLC", 16, 15, 301, "rgb555le"},       {"FLC", 16, 15, 300, "rgb555le"},
};

// ffmpeg's path, or "" when it is not on PATH.
std::string Ffmpeg() {
  ProcessResult r = RunProcess({"/bin/sh", "-c", "command -v ffmpeg"});
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.exit_code == 0 ? r.out : "";
}

// The frames as RGB PNGs in out/frames with flic.json's type and depth,
// packed into out/out.flc, whose path is returned.
std::string Pack(const OutDir &out, const DepthCase &c, const std::vector<Channels> &frames) {
  const std::string dir = out / "frames";
  fs::create_directory(dir);
  for (size_t k = 0; k < frames.size(); ++k)
    WriteRgbPng(dir + "/frame-000" + std::to_string(k + 1) + ".png", c.width, 7, Rgb(frames[k], c.pixels));
  WriteAll(dir + "/flic.json", json({{"type", c.type}, {"depth", c.depth}}).dump());
  const std::string file = out / "out.flc";
  const ProcessResult pack = Tool({"pack", dir, file});
  EXPECT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  return file;
}

// An RGB PNG's pixels, read with libpng's simplified reader.
std::vector<uint8_t> ReadRgbPng(const std::string &path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&img, path.c_str()) == 0) return {};
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
  if (png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) == 0) rgb.clear();
  return rgb;
}

TEST(PackHiColour, DecodedByTheOracleAsTheFrames) {
  const std::string ffmpeg = Ffmpeg();
  if (ffmpeg.empty()) GTEST_SKIP() << "no ffmpeg on PATH: the hi-colour oracle tests skip";
  for (const DepthCase &c : kDepths) {
    SCOPED_TRACE(testing::Message() << c.type << " depth " << c.depth << " width " << c.width);
    OutDir out;
    const std::vector<Channels> frames = Frames(c.width, c.pixels);
    const std::string file = Pack(out, c, frames);

    // Every kind of picture chunk was chosen; DTA_COPY only at an even width.
    const json info = json::parse(Tool({"info", "--json", file}).out);
    std::set<std::string> kinds;
    for (const json &k : info["chunks"]) kinds.insert(k["name"].get<std::string>());
    std::set<std::string> want = {"BLACK", "DTA_BRUN", "DTA_LC"};
    if (c.width % 2 == 0) want.insert("DTA_COPY");
    EXPECT_EQ(kinds, want);
    EXPECT_EQ(info["depth"], c.pixels);

    // Frames 1 to 6, then the ring frame: frame 1.
    std::string expected;
    for (size_t k = 0; k <= frames.size(); ++k) {
      const std::vector<uint8_t> px = FilePixels(frames[k < frames.size() ? k : 0], c.pixels);
      expected.append(px.begin(), px.end());
    }
    const ProcessResult raw = RunProcess({ffmpeg, "-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", c.format, "-"});
    ASSERT_EQ(raw.exit_code, 0) << raw.err;
    ASSERT_EQ(raw.out.size(), expected.size());
    const size_t frameBytes = expected.size() / (frames.size() + 1);
    for (size_t k = 0; k <= frames.size(); ++k)
      EXPECT_TRUE(raw.out.compare(k * frameBytes, frameBytes, expected, k * frameBytes, frameBytes) == 0)
          << "frame " << k + 1;
  }
}

// flic.json's type and depth decide the pixels; colours finer than them are
// cut, and said so once.
TEST(PackHiColour, TypeAndDepthFields) {
  const struct Case {
    json fields;
    uint8_t channel;  // every channel of both frames
    int code;
    const char *err;  // in stderr ("": empty)
    int depth;        // info's depth of the file written
  } cases[] = {
      {{{"type", "hi-colour"}, {"depth", 24}}, 0x35, 0, "", 24},
      {{{"type", "hi-colour"}, {"depth", 15}}, 0x84, 0, "", 15},  // 10000 widened
      {{{"type", "hi-colour"}, {"depth", 15}}, 0x85, 0, "colours cut to the 15-bit pixels of the file\n", 15},
      {{{"type", "hi-colour-15"}, {"depth", 16}}, 0x84, 0, "", 15},
      {{{"type", "hi-colour"}, {"depth", 9}}, 0x84, 2, "field \"depth\" is 9", 0},
      {{{"type", "hi-colour-15"}, {"depth", 15}}, 0x84, 2, "field \"depth\" is 15", 0},
      {{{"type", "hi-colour"}, {"depth", 8}}, 0x84, 0, "", 8},  // an 8-bit file of that type
      {{{"type", "FLC"}, {"depth", 16}}, 0x84, 0, "", 15},
      {{{"type", "FLC"}, {"depth", 8}}, 0x85, 0, "", 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fields.dump());
    OutDir out;
    const std::string dir = out / "frames";
    fs::create_directory(dir);
    for (const char *leaf : {"/frame-0001.png", "/frame-0002.png"})
      WriteRgbPng(dir + leaf, 3, 2, std::vector<uint8_t>(18, c.channel));
    WriteAll(dir + "/flic.json", c.fields.dump());
    const std::string file = out / "out.flc";
    const ProcessResult pack = Tool({"pack", dir, file});
    EXPECT_EQ(pack.exit_code, c.code) << pack.err;
    if (*c.err == '\0') EXPECT_EQ(pack.err, "");
    else EXPECT_NE(pack.err.find(c.err), std::string::npos) << pack.err;
    EXPECT_EQ(std::count(pack.err.begin(), pack.err.end(), '\n'), *c.err ? 1 : 0) << pack.err;
    if (c.code != 0) continue;
    const json info = json::parse(Tool({"info", "--json", file}).out);
    EXPECT_EQ(info["depth"], c.depth);
    EXPECT_EQ(info["frames"], 2);
  }
}

}  // namespace

namespace {

// unpack of a hi-colour file gives RGB PNGs of its frames, widened exactly,
// and flic.json's type and depth; pack of that folder gives the same file
// again, byte for byte.
TEST(PackHiColour, UnpackAndPackAgainAreExact) {
  for (const DepthCase &c : kDepths) {
    SCOPED_TRACE(testing::Message() << c.type << " depth " << c.depth << " width " << c.width);
    OutDir out;
    const std::vector<Channels> frames = Frames(c.width, c.pixels);
    const std::string file = Pack(out, c, frames);
    const std::string dir = out / "unpacked";
    const ProcessResult unpack = Tool({"unpack", file, dir});
    ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
    EXPECT_EQ(unpack.err, "");  // check finds the file sound
    const json j = json::parse(ReadFile(dir + "/flic.json"));
    EXPECT_EQ(j["type"], c.type);
    EXPECT_EQ(j["depth"], c.depth);
    EXPECT_EQ(j["frame_list"][4]["same_as"], 4);  // frame 5 repeats frame 4
    EXPECT_FALSE(fs::exists(dir + "/ring.png"));  // the ring frame shows frame 1
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(ReadRgbPng(dir + "/frame-000" + std::to_string(k + 1) + ".png"), Rgb(frames[k], c.pixels))
          << "frame " << k + 1;
    EXPECT_EQ(ReadRgbPng(dir + "/frame-0006.png"), Rgb(frames[5], c.pixels));
    const std::string again = out / "again.flc";
    const ProcessResult pack = Tool({"pack", dir, again});
    ASSERT_EQ(pack.exit_code, 0) << pack.err;
    EXPECT_TRUE(ReadFile(again) == ReadFile(file));
  }
}

// The chunks a hi-colour file's decoder passes over (a palette, DELTA_FLI,
// a chunk of no known type) are kept at their places; those it draws are
// refused as kept chunks.
TEST(PackHiColour, SkippedChunksKept) {
  flicw::File f;
  f.header.type = FLC_HICOLOR_TYPE;
  f.header.bits_a_pixel = 15;
  f.header.width = 2;
  f.header.height = 1;
  f.header.frames = 1;
  const Bytes pixels = {0x1F, 0x00, 0x00, 0x7C};  // blue, red
  f.frames = {flicw::Frame({flicw::Color256({{0, {{1, 2, 3}}}}), flicw::Chunk(DTA_COPY, pixels),
                            flicw::Chunk(FLI_DELTA, {0, 0, 0, 0}), flicw::Chunk(99, {7})}),
              flicw::Frame({})};
  OutDir out;
  const Bytes in = f.Build();
  WriteAll(out / "in.flc", std::string(in.begin(), in.end()));
  const std::string dir = out / "unpacked";
  ASSERT_EQ(Tool({"unpack", out / "in.flc", dir}).exit_code, 0);
  const json j = json::parse(ReadFile(dir + "/flic.json"));
  std::vector<std::pair<int, int>> kept;
  for (const json &c : j["frame_list"][0]["skipped"]) kept.push_back({c["at"], c["type"]});
  EXPECT_EQ(kept, (std::vector<std::pair<int, int>>{{0, FLI_COLOR_256}, {2, FLI_DELTA}, {3, 99}}));
  EXPECT_FALSE(j.contains("palette_chunk"));
  EXPECT_EQ(ReadRgbPng(dir + "/frame-0001.png"), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));
  ASSERT_EQ(Tool({"pack", dir, out / "out.flc"}).exit_code, 0);
  // Frame 1's chunks as they were: DTA_COPY is the smallest for 2 pixels.
  auto frame1 = [](const std::string &info) {
    const size_t at = info.find("\nframe 1 ");
    return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at + 1) - at);
  };
  const std::string before = frame1(Tool({"info", out / "in.flc"}).out);
  EXPECT_NE(before.find("chunks 4: COLOR_256(4) 13, DTA_COPY(26) 10, DELTA_FLI(12) 10, unknown(99) 7"), std::string::npos);
  EXPECT_EQ(frame1(Tool({"info", out / "out.flc"}).out), before);

  json drawn = j;
  drawn["frame_list"][0]["skipped"][0]["type"] = DTA_LC;
  WriteAll(dir + "/flic.json", drawn.dump());
  const ProcessResult refused = Tool({"pack", dir, out / "refused.flc"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("holds a chunk of type " + std::to_string(DTA_LC)), std::string::npos) << refused.err;
}

}  // namespace
