// SPDX-License-Identifier: MIT
// flictool sums against the recorded sums of the sample and benchmark files,
// the return to the second frame, and flictool frames read back through
// libpng against the sums. The demo animations of the build run everywhere;
// the samples where they are.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "read_file.h"
#include "run_process.h"
#include "samples.h"

namespace {

const std::string kShared = samples::kShared;
const std::string kBuild = KAVREL_BUILD_DIR;

// Splits on '\n' and drops it, so "a\nb" and "a\nb\n" both give two lines. A caller that cares
// about the final newline must compare the raw text.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// gtest does not accept slashes or dots in a test's name, so the path goes through TestName first.
std::string ParamName(const testing::TestParamInfo<std::string> &info) {
  return samples::TestName(info.param);
}

// The parameter is a path relative to kShared, or samples::kNone, which makes the test skip.
// FramesAsPng takes full paths instead.
class SumsConformance : public testing::TestWithParam<std::string> {};

TEST_P(SumsConformance, MatchesRecordedSumsByteForByte) {
  if (GetParam() == samples::kNone) GTEST_SKIP() << samples::Missing();
  const std::string file = kShared + "/" + GetParam();
  ProcessResult r = RunProcess({FLICTOOL, "sums", file});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string want = ReadFile(file + ".sums");
  ASSERT_FALSE(want.empty());
  // The whole texts decide. The line-by-line pass below runs only on a mismatch, to point at the
  // first line that differs.
  if (r.out == want) return;
  std::vector<std::string> got = Lines(r.out), exp = Lines(want);
  for (size_t i = 0; i < std::max(got.size(), exp.size()); ++i) {
    // The shorter output is padded with "(none)", so a missing or surplus line shows up as a
    // difference too.
    std::string g = i < got.size() ? got[i] : "(none)", e = i < exp.size() ? exp[i] : "(none)";
    ASSERT_EQ(g, e) << "first difference at line " << i + 1;
  }
  // Reached when every line is equal but the texts are not, which leaves only a final newline
  // present on one side.
  FAIL() << "output differs from " << file << ".sums in line endings or bytes";
}

INSTANTIATE_TEST_SUITE_P(Files, SumsConformance,
                         testing::ValuesIn(samples::OrNone(
                             {"samples/a.fli", "samples/2422.flc", "samples/hopper.fli",
                              "samples/hopper_palette_chunk_second.fli", "bench/flc640.flc",
                              "bench/fli320.fli"})),
                         ParamName);

// The file header's frame_count, or -1 when the file cannot be read.
long FrameCount(const std::string &path) {
  std::string head = ReadFile(path);
  if (head.size() < 8) return -1;
  // Little-endian, as in the bytes 0x80 0x01: 128 + 256 = 384. Without the casts a byte of 0x80 or
  // more could be sign-extended and spoil the result.
  return static_cast<unsigned char>(head[6]) | static_cast<unsigned char>(head[7]) << 8;
}

// Past frame N + 1 playback returns to the second frame: call N + 1 + k shows
// what call 1 + k showed, for every frame of a whole second loop.
TEST(SumsLooping, SecondLoopRepeatsFramesTwoToRingFrame) {
  std::vector<std::string> files = {kBuild + "/demo.flc", kBuild + "/demo.fli"};
  if (samples::Missing().empty()) files.push_back(kShared + "/samples/2422.flc");
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    const long n = FrameCount(file);
    // Also stops on the -1 of an unreadable file, before n goes into the call count and the
    // indexes below.
    ASSERT_GT(n, 1);
    // One first call plus two rounds of n. With n = 27 that is 55 calls: call 1, then 2 to 28,
    // then 29 to 55.
    ProcessResult r = RunProcess({FLICTOOL, "sums", file, std::to_string(2 * n + 1)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), size_t(2 * n + 1));
    for (long k = 1; k <= n; ++k) {
      // lines[k] belongs to call k + 1. The text is cut at the first space because the call
      // numbers differ even where the sums agree.
      std::string first = lines[k].substr(lines[k].find(' '));
      std::string again = lines[n + k].substr(lines[n + k].find(' '));
      EXPECT_EQ(again, first) << "call " << n + 1 + k << " against call " << k + 1;
    }
  }
}

// The other fields count only when ok is true. indices holds one byte per pixel, with no row
// padding.
struct PngFrame {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> indices;  // top row first
  std::vector<uint8_t> rgb;      // 256 triples
  bool ok = false;
};

PngFrame ReadIndexedPng(const std::string &path) {
  PngFrame f;
  std::FILE *fp = std::fopen(path.c_str(), "rb");
  if (fp == nullptr) return f;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handlers given, libpng reports an error by jumping back here with a non-zero
  // value. The block is then skipped and the cleanup below still runs.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, fp);
    png_read_info(png, info);
    f.width = png_get_image_width(png, info);
    f.height = png_get_image_height(png, info);
    // Only at 8 bits per palette index does a row fill exactly width bytes, as the buffer below
    // assumes.
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
        png_get_bit_depth(png, info) == 8) {
      png_colorp pal = nullptr;
      int n = 0;
      png_get_PLTE(png, info, &pal, &n);
      f.rgb.assign(768, 0);
      for (int i = 0; i < n && i < 256; ++i) {
        f.rgb[3 * i] = pal[i].red;
        f.rgb[3 * i + 1] = pal[i].green;
        f.rgb[3 * i + 2] = pal[i].blue;
      }
      f.indices.resize(static_cast<size_t>(f.width) * f.height);
      for (uint32_t y = 0; y < f.height; ++y) png_read_row(png, &f.indices[y * f.width], nullptr);
      // Set last, once every row has been read. A shorter palette is refused, since the sums cover
      // all 768 bytes.
      f.ok = n == 256;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
  return f;
}

std::string Hex(const std::vector<uint8_t> &bytes) {
  char buf[16];
  // Padded to eight digits to match the text of the sums: 0x1a2b becomes "00001a2b".
  std::snprintf(buf, sizeof buf, "%08lx",
                crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
  return buf;
}

class FramesAsPng : public testing::TestWithParam<std::string> {};

// Every written PNG holds exactly the picture and palette that the sums name:
// the recorded ones of a sample, flictool's own of a demo animation.
TEST_P(FramesAsPng, EachPngHoldsTheFrameOfItsSumsLine) {
  if (GetParam() == samples::kNone) GTEST_SKIP() << samples::Missing();
  const std::string file = GetParam();
  const std::string dir = testing::TempDir() + "kavrel-frames-" + std::to_string(getpid());
  // Every parameter run in this process uses the same directory name, and a failed ASSERT skips
  // the removal at the end. Leftover PNGs would upset the file count.
  std::filesystem::remove_all(dir);
  ProcessResult r = RunProcess({FLICTOOL, "frames", file, dir});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string recorded = ReadFile(file + ".sums");
  // Without a recorded .sums file, the frames are checked against what the sums command prints for
  // the same file.
  if (recorded.empty()) recorded = RunProcess({FLICTOOL, "sums", file}).out;
  std::vector<std::string> sums = Lines(recorded);
  ASSERT_FALSE(sums.empty());
  size_t files = std::distance(std::filesystem::directory_iterator(dir), {});
  EXPECT_EQ(files, sums.size());
  for (size_t i = 0; i < sums.size(); ++i) {
    char leaf[32];
    // PNG numbers start at 1, so sums[0] goes with frame-0001.png.
    std::snprintf(leaf, sizeof leaf, "/frame-%04zu.png", i + 1);
    PngFrame f = ReadIndexedPng(dir + leaf);
    ASSERT_TRUE(f.ok) << leaf << " is not an 8-bit indexed PNG with 256 colours";
    std::istringstream line(sums[i]);
    std::string n, crc_indices, crc_palette;
    // Only the first three fields are read: call number, picture sum and palette sum. The rest of
    // the line is ignored.
    line >> n >> crc_indices >> crc_palette;
    EXPECT_EQ(Hex(f.indices), crc_indices) << leaf;
    EXPECT_EQ(Hex(f.rgb), crc_palette) << leaf;
  }
  std::filesystem::remove_all(dir);
}

std::vector<std::string> PngFiles() {
  std::vector<std::string> files =
      samples::OrNone({kShared + "/samples/2422.flc", kShared + "/samples/hopper.fli"});
  // Added after OrNone, so the demo animation is tested whether or not the samples are present.
  files.push_back(kBuild + "/demo.fli");
  return files;
}

INSTANTIATE_TEST_SUITE_P(Files, FramesAsPng, testing::ValuesIn(PngFiles()), ParamName);

}  // namespace
