// flictool's commands seen from outside: usage and exit codes, info, bench,
// and sums on small fixtures that probe the surface layout.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace {

const std::string kShared = KAVREL_SHARED_DIR;
const std::string kSamples = kShared + "/samples/";

void Put16(std::vector<uint8_t> &b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// An FLI file: the 128-byte header, then one frame per entry, each frame a
// list of (type, payload) chunks.
using Chunk = std::pair<uint16_t, std::vector<uint8_t>>;
std::vector<uint8_t> MakeFli(uint16_t width, uint16_t height, uint16_t frame_count,
                             const std::vector<std::vector<Chunk>> &frames) {
  std::vector<uint8_t> f(128, 0);
  Put16(f, 4, 0xAF11);
  Put16(f, 6, frame_count);
  Put16(f, 8, width);
  Put16(f, 10, height);
  Put16(f, 12, 8);
  for (const auto &chunks : frames) {
    size_t start = f.size();
    f.resize(start + 16, 0);
    Put16(f, start + 4, 0xF1FA);
    Put16(f, start + 6, static_cast<uint16_t>(chunks.size()));
    for (const auto &[type, payload] : chunks) {
      size_t c = f.size();
      f.resize(c + 6, 0);
      Put32(f, c, static_cast<uint32_t>(6 + payload.size()));
      Put16(f, c + 4, type);
      f.insert(f.end(), payload.begin(), payload.end());
    }
    Put32(f, start, static_cast<uint32_t>(f.size() - start));
  }
  Put32(f, 0, static_cast<uint32_t>(f.size()));
  return f;
}

std::string WriteTemp(const std::string &leaf, const std::vector<uint8_t> &bytes) {
  std::string path = testing::TempDir() + "kavrel-cli-" + std::to_string(getpid()) + "-" + leaf;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  return path;
}

int CountLines(const std::string &s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

struct UsageCase {
  const char *what;
  std::vector<std::string> args;
  int code;
  const char *err_has;  // expected in stderr (nullptr: stderr empty)
};

TEST(FlictoolUsage, ExitCodesAndMessages) {
  const std::string empty = WriteTemp("empty.fli", {});
  const std::string a = kSamples + "a.fli";
  const std::vector<UsageCase> cases = {
      {"no command", {}, 2, "usage:"},
      {"unknown command", {"play", a}, 2, "unknown command 'play'"},
      {"--help with extra", {"--help", "x"}, 2, "usage:"},
      {"sums without file", {"sums"}, 2, "usage:"},
      {"sums count not a number", {"sums", a, "ten"}, 2, "COUNT"},
      {"sums negative count", {"sums", a, "-1"}, 2, "COUNT"},
      {"sums too many args", {"sums", a, "1", "2"}, 2, "usage:"},
      {"frames without dir", {"frames", a}, 2, "usage:"},
      {"info two files", {"info", a, a}, 2, "usage:"},
      {"bench count with junk", {"bench", a, "5x"}, 2, "COUNT"},
      {"missing file", {"sums", kSamples + "no-such.fli"}, 1, "No such file or directory"},
      {"missing file info", {"info", kSamples + "no-such.fli"}, 1, "No such file or directory"},
      {"not an animation", {"sums", kSamples + "README.md"}, 1, "not an FLI or FLC animation"},
      {"empty file", {"bench", empty}, 1, "not an FLI or FLC animation"},
      {"a directory", {"frames", kSamples, "/tmp/x"}, 1, "not a regular file"},
      {"zero frames asked", {"sums", a, "0"}, 0, nullptr},
  };
  for (const UsageCase &c : cases) {
    std::vector<std::string> argv = {FLICTOOL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv);
    EXPECT_EQ(r.exit_code, c.code) << c.what;
    if (c.err_has == nullptr) {
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.what << ": " << r.err;
    }
    if (c.code == 1) {
      EXPECT_EQ(CountLines(r.err), 1) << c.what << ": one clear line";
    }
    if (c.code != 0) {
      EXPECT_EQ(r.out, "") << c.what;
    }
  }
  std::filesystem::remove(empty);
}

TEST(FlictoolUsage, HelpGoesToStdout) {
  ProcessResult r = RunProcess({FLICTOOL, "--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  for (const char *cmd : {"info FILE", "sums FILE", "frames FILE DIR", "bench FILE"})
    EXPECT_NE(r.out.find(cmd), std::string::npos) << cmd;
}

TEST(FlictoolInfo, HeaderAndFrameWalkOfSamples) {
  struct Case {
    const char *file;
    std::vector<std::string> has;
    int frame_lines;
  };
  const std::vector<Case> cases = {
      {"a.fli", {"type 0xaf11 FLI\nframes 384\nwidth 320\nheight 200\n", "\nframe 1 offset 128 "}, 385},
      {"2422.flc",
       {"type 0xaf12 FLC\nframes 27\n", "oframe1 2906\n", "\nframe 1 offset 2906 ", "PSTAMP(18)"},
       28},
      {"hopper.fli",
       {"type 0xaf12 FLC\n", "width 128\nheight 128\n",
        "chunks 2: COLOR_256(4) 778, BYTE_RUN(15)", "(frame runs past the end of the file)"},
       1},
      {"hopper_palette_chunk_second.fli", {"chunks 2: BYTE_RUN(15) "}, 1},
  };
  for (const Case &c : cases) {
    ProcessResult r = RunProcess({FLICTOOL, "info", kSamples + c.file});
    ASSERT_EQ(r.exit_code, 0) << c.file << ": " << r.err;
    for (const std::string &s : c.has) EXPECT_NE(r.out.find(s), std::string::npos) << c.file << ": " << s;
    int frames = 0;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      long n = 0;
      char word[8] = {};
      frames += std::sscanf(line.c_str(), "frame %ld %7s", &n, word) == 2 &&
                std::string(word) == "offset";
    }
    EXPECT_EQ(frames, c.frame_lines) << c.file;
  }
}

// Damaged files: info walks them to the end of the file and stops.
TEST(FlictoolInfo, BadFilesEndCleanly) {
  for (const auto &e : std::filesystem::directory_iterator(kSamples + "bad")) {
    auto t0 = std::chrono::steady_clock::now();
    ProcessResult r = RunProcess({FLICTOOL, "info", e.path().string()});
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.exit_code, 0) << e.path() << " signal " << r.signal << ": " << r.err;
    EXPECT_NE(r.out.find(" frames in the file, "), std::string::npos) << e.path();
    EXPECT_LT(s, 5.0) << e.path();
  }
}

TEST(FlictoolBench, LastLineReportsFramesAndMicroseconds) {
  for (const char *count : {static_cast<const char *>("40"), static_cast<const char *>(nullptr)}) {
    std::vector<std::string> argv = {FLICTOOL, "bench", kSamples + "2422.flc"};
    if (count) argv.push_back(count);
    ProcessResult r = RunProcess(argv);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_GE(r.out.size(), 2u);
    size_t start = r.out.rfind('\n', r.out.size() - 2);
    std::string last = r.out.substr(start == std::string::npos ? 0 : start + 1);
    unsigned long frames = 0;
    double us = 0;
    char tail[16] = {};
    ASSERT_EQ(std::sscanf(last.c_str(), "%lu frames %lf %15s", &frames, &us, tail), 3) << last;
    EXPECT_STREQ(tail, "us/frame");
    EXPECT_EQ(last.back(), '\n');
    if (count) {
      EXPECT_EQ(frames, std::stoul(count));
    } else {
      EXPECT_GE(frames, 16u);
    }
    EXPECT_GT(us, 0.0);
  }
}

uint32_t Crc(const std::vector<uint8_t> &b) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), b.data(), static_cast<uInt>(b.size())));
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

// A 100-pixel-wide picture lies in 104-byte rows stored bottom-up: the sums
// must take each row's first 100 bytes, top row first.
TEST(FlictoolSums, PaddedRowsAreLeftOut) {
  std::vector<uint8_t> pixels(100 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + 1);
  std::string path = WriteTemp("padded.fli", MakeFli(100, 3, 1, {{{16, pixels}}}));
  ProcessResult r = RunProcess({FLICTOOL, "sums", path, "1"});
  std::filesystem::remove(path);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "1 " + Hex(Crc(pixels)) + " " + Hex(Crc(std::vector<uint8_t>(768))) +
                       " 0 0 99 2 0\n");
}

TEST(FlictoolSums, SurfaceLimits) {
  // 65000 x 65000 needs a surface over the allocation limit: refused clearly.
  std::string huge = WriteTemp("huge.fli", MakeFli(65000, 65000, 1, {}));
  ProcessResult r = RunProcess({FLICTOOL, "sums", huge});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("frame surface"), std::string::npos) << r.err;
  std::filesystem::remove(huge);

  // Width 65535 rounds up to 0 in 16 bits: the surface has no columns, and
  // the picture reads as zeros instead of running off the block.
  std::string wide = WriteTemp("wide.fli", MakeFli(65535, 2, 1, {{{13, {}}}}));
  r = RunProcess({FLICTOOL, "sums", wide});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string zeros = Hex(Crc(std::vector<uint8_t>(65535 * 2)));
  EXPECT_EQ(CountLines(r.out), 2);
  EXPECT_EQ(r.out.substr(0, 11), "1 " + zeros + " ") << r.out;
  r = RunProcess({FLICTOOL, "frames", wide, testing::TempDir()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(CountLines(r.err), 1) << r.err;
  std::filesystem::remove(wide);
}

}  // namespace
