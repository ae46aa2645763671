// SPDX-License-Identifier: MIT
// flictool's commands seen from outside: usage and exit codes, files that are
// no regular files, output that cannot be written, info, bench, and sums on
// small fixtures that probe the surface layout, the loop and the work done.
#include <gtest/gtest.h>
#include <sys/stat.h>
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
#include "samples.h"

namespace {

const std::string kSamples = samples::kShared + "/samples/";

#ifdef KAVREL_SANITIZED
constexpr double kSlack = 5;  // instrumented build
#else
constexpr double kSlack = 1;
#endif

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
  const char *err_has;  // expected in stderr ("": stderr empty)
};

// An FLI of 8 x 2 with two frames: a palette and a picture, then a change.
std::vector<uint8_t> SmallAnimation(uint16_t frame_count = 2) {
  std::vector<uint8_t> palette = {1, 0, 0, 2, 10, 20, 30, 40, 50, 60};  // entries 0 and 1
  std::vector<uint8_t> delta = {1, 0, 1, 0, 1, 3, 1, 7};  // line 1: column 3 becomes 7
  return MakeFli(8, 2, frame_count,
                 {{{4, palette}, {16, std::vector<uint8_t>(16, 1)}}, {{4, {1, 0, 1, 1, 9, 9, 9}}, {12, delta}}});
}

TEST(FlictoolUsage, ExitCodesAndMessages) {
  const std::string empty = WriteTemp("empty.fli", {});
  const std::string a = WriteTemp("a.fli", SmallAnimation());
  const std::string text = WriteTemp("notes.txt", std::vector<uint8_t>(300, 'x'));
  const std::string missing = a + ".no-such.fli";
  const std::string fifo = testing::TempDir() + "kavrel-cli-" + std::to_string(getpid()) + "-fifo.fli";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string dir = testing::TempDir();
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
      {"missing file", {"sums", missing}, 1, "No such file or directory"},
      {"missing file info", {"info", missing}, 1, "No such file or directory"},
      {"not an animation", {"sums", text}, 1, "not an FLI or FLC animation"},
      {"empty file", {"bench", empty}, 1, "not an FLI or FLC animation"},
      {"a directory", {"frames", dir, "/tmp/x"}, 1, "not a regular file"},
      // Refused at once: opening a FIFO that nobody writes to must not wait.
      {"a FIFO, info", {"info", fifo}, 1, "not a regular file"},
      {"a FIFO, sums", {"sums", fifo}, 1, "not a regular file"},
      {"a FIFO, frames", {"frames", fifo, dir + "kavrel-never"}, 1, "not a regular file"},
      {"a FIFO, bench", {"bench", fifo}, 1, "not a regular file"},
      {"a device", {"sums", "/dev/zero"}, 1, "not a regular file"},
      {"zero frames asked", {"sums", a, "0"}, 0, ""},
  };
  for (const UsageCase &c : cases) {
    std::vector<std::string> argv = {FLICTOOL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv, {.timeout_seconds = 10});
    EXPECT_FALSE(r.timed_out) << c.what << ": still running after 10 s";
    EXPECT_EQ(r.exit_code, c.code) << c.what;
    if (*c.err_has == '\0') {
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
  for (const std::string &f : {empty, a, text, fifo}) std::filesystem::remove(f);
}

TEST(FlictoolUsage, HelpGoesToStdout) {
  ProcessResult r = RunProcess({FLICTOOL, "--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  for (const char *cmd : {"info FILE", "sums FILE", "frames FILE DIR", "bench FILE"})
    EXPECT_NE(r.out.find(cmd), std::string::npos) << cmd;
}

TEST(FlictoolInfo, HeaderAndFrameWalkOfSamples) {
  SKIP_WITHOUT_SAMPLES("samples");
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

// A frame's own delay is listed on its line, and only where it is set.
TEST(FlictoolInfo, FrameDelaysWhereSet) {
  std::vector<uint8_t> bytes = SmallAnimation();
  const size_t second = 128 + (bytes[128] | bytes[129] << 8);
  Put16(bytes, second + 8, 500);
  const std::string file = WriteTemp("delays.fli", bytes);
  ProcessResult r = RunProcess({FLICTOOL, "info", file});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\nframe 1 offset 128 size 54 type 0xf1fa chunks 2: COLOR_256"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nframe 2 offset 182 size 43 type 0xf1fa chunks 2 delay 500 ms: COLOR_256"),
            std::string::npos)
      << r.out;
  EXPECT_GT(r.out.find(" delay "), r.out.find("\nframe 2 "));  // none on the header's lines or frame 1's
  std::filesystem::remove(file);
}

// Damaged files: info walks them to the end of the file and stops.
TEST(FlictoolInfo, BadFilesEndCleanly) {
  SKIP_WITHOUT_SAMPLES("samples/bad");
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
  const std::string file = WriteTemp("bench.fli", SmallAnimation());
  for (const char *count : {static_cast<const char *>("40"), static_cast<const char *>(nullptr)}) {
    std::vector<std::string> argv = {FLICTOOL, "bench", file};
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
  std::filesystem::remove(file);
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

// Output that cannot be written (here: a full device) fails the command with
// one line, whichever command it is.
TEST(FlictoolOutput, AFailedWriteIsExitStatusOne) {
  const std::string a = WriteTemp("out.fli", SmallAnimation());
  const std::vector<std::vector<std::string>> commands = {
      {"info", a}, {"sums", a}, {"sums", a, "1"}, {"bench", a, "3"}, {"bench", a}, {"--help"}};
  for (const auto &args : commands) {
    std::vector<std::string> argv = {FLICTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string what = args[0] + " with " + std::to_string(args.size() - 1) + " argument(s)";
    ProcessResult ok = RunProcess(argv);
    EXPECT_EQ(ok.exit_code, 0) << what << ": " << ok.err;
    ProcessResult full = RunProcess(argv, {.stdout_path = "/dev/full"});
    EXPECT_EQ(full.exit_code, 1) << what;
    EXPECT_NE(full.err.find("cannot write the output"), std::string::npos) << what << ": " << full.err;
    EXPECT_EQ(CountLines(full.err), 1) << what << ": " << full.err;
  }
  // frames writes files: a PNG that cannot be written is the same failure.
  // A file size limit of 512 bytes (with SIGXFSZ ignored) makes the first
  // PNG's write fail with EFBIG.
  const std::string dir = testing::TempDir() + "kavrel-cli-" + std::to_string(getpid()) + "-frames";
  ProcessResult r = RunProcess({"/bin/sh", "-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" frames \"$1\" \"$2\"",
                                FLICTOOL, a, dir});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("frame-0001.png: File too large"), std::string::npos) << r.err;
  EXPECT_EQ(CountLines(r.err), 1) << r.err;
  std::filesystem::remove_all(dir);
  std::filesystem::remove(a);
}

std::vector<std::string> SumsLines(const ProcessResult &r) {
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;  // each without its call number
}

// With a frame_count of 65535 the counter has to pass 65535: call 65537
// reads the second frame again, as the player does. Two real frames, the
// rest past the end of the file reads as empty frames.
TEST(FlictoolSums, FrameCount65535ReturnsToTheSecondFrame) {
  const std::string file = WriteTemp("65535.fli", SmallAnimation(65535));
  ProcessResult r = RunProcess({FLICTOOL, "sums", file, "65538"});
  std::filesystem::remove(file);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = SumsLines(r);
  ASSERT_EQ(lines.size(), 65538u);
  EXPECT_EQ(lines[2], lines[65535]) << "past the end: empty frames";
  EXPECT_NE(lines[1], lines[65535]) << "the second frame has a palette change and a delta";
  EXPECT_EQ(lines[65536], lines[1]) << "call 65537 is the second frame";
  EXPECT_EQ(lines[65537], lines[2]) << "call 65538 is the third";
}

// 18 bytes that declare 65535 frames of 4096 x 4096: the frames are empty,
// so the picture is summed once, not 65536 times.
TEST(FlictoolSums, EmptyFramesOverALargePictureAreQuick) {
  std::vector<uint8_t> head = MakeFli(4096, 4096, 65535, {});
  head.resize(18);
  const std::string file = WriteTemp("tiny.fli", head);
  auto t0 = std::chrono::steady_clock::now();
  ProcessResult r = RunProcess({FLICTOOL, "sums", file}, {.timeout_seconds = 30});
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::filesystem::remove(file);
  ASSERT_FALSE(r.timed_out) << "not done in 30 s";
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = SumsLines(r);
  ASSERT_EQ(lines.size(), 65536u);
  EXPECT_EQ(lines.front(), lines.back());
  EXPECT_EQ(lines.front().substr(0, 8), Hex(Crc(std::vector<uint8_t>(4096 * 4096))));
  EXPECT_LT(s, 0.5 * kSlack);
}

// The sums are kept only over frames that cannot have changed the picture:
// each line against the picture and palette worked out by hand.
TEST(FlictoolSums, EachLineSumsThePictureAfterItsFrame) {
  std::vector<uint8_t> copy(12);
  for (int i = 0; i < 12; ++i) copy[i] = static_cast<uint8_t>(i + 1);
  const std::vector<uint8_t> color = {1, 0, 5, 1, 10, 20, 30};          // entry 5
  const std::vector<uint8_t> dot = {1, 0, 1, 0, 1, 2, 1, 99};           // (2, 1) = 99
  const std::vector<uint8_t> corner = {0, 0, 1, 0, 1, 0, 1, 5};         // (0, 0) = 5
  const std::vector<uint8_t> below = {7, 0, 1, 0, 1, 0, 1, 5};          // row 7: off the picture
  struct Step {
    const char *what;
    std::vector<Chunk> chunks;
  };
  const std::vector<Step> steps = {
      {"a whole picture", {{16, copy}}},
      {"no chunks", {}},
      {"a colour only", {{4, color}}},
      {"a chunk the decoder skips", {{18, {1, 2, 3, 4}}}},
      {"one pixel", {{12, dot}}},
      {"a row below the picture", {{12, below}}},
      {"black", {{13, {}}}},
      {"no chunks again", {}},
      {"a pixel on black", {{12, corner}}},
  };
  std::vector<std::vector<Chunk>> frames;
  for (const Step &st : steps) frames.push_back(st.chunks);
  const std::string file = WriteTemp("steps.fli", MakeFli(4, 3, uint16_t(steps.size()), frames));
  ProcessResult r = RunProcess({FLICTOOL, "sums", file, std::to_string(steps.size())});
  std::filesystem::remove(file);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines = SumsLines(r);
  ASSERT_EQ(lines.size(), steps.size());

  std::vector<uint8_t> picture(12, 0), palette(768, 0);
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::string what = steps[i].what;
    if (what == "a whole picture") picture = copy;
    if (what == "a colour only") palette[15] = 10, palette[16] = 20, palette[17] = 30;
    if (what == "one pixel") picture[4 + 2] = 99;
    if (what == "black") picture.assign(12, 0);
    if (what == "a pixel on black") picture[0] = 5;
    EXPECT_EQ(lines[i].substr(0, 17), Hex(Crc(picture)) + " " + Hex(Crc(palette))) << what;
  }
}

}  // namespace
