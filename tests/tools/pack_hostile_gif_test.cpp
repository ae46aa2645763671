// SPDX-License-Identifier: MIT
// pack of GIFs that are cut, damaged or out of bounds: each is refused at
// once with one line naming the problem (and the frame, where there is one),
// status 2 and no OUT; none packs fewer frames than the file has.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pack_support.h"

namespace {

using namespace packtest;

std::string Le16(int v) { return {char(v & 255), char(v >> 8 & 255)}; }

// A GIF89a screen of W x H with a two-colour global table.
std::string Screen(int w, int h) {
  return "GIF89a" + Le16(w) + Le16(h) + std::string("\x80\0\0", 3) + std::string("\0\0\0\xff\xff\xff", 6);
}

// A graphic control (1/10 s) and an image of W x H at (0, 0) whose LZW data
// (after its minimum code size) is LZW, cut into sub-blocks.
std::string Image(int w, int h, const std::string &lzw, int minCode = 2) {
  std::string s("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);
  s += '\x2c' + Le16(0) + Le16(0) + Le16(w) + Le16(h) + '\0' + char(minCode);
  for (size_t i = 0; i < lzw.size(); i += 255) {
    const size_t n = std::min<size_t>(255, lzw.size() - i);
    s += char(n) + lzw.substr(i, n);
  }
  return s + '\0';
}

// 3-bit codes, least significant bit first: clear (4), index 0, end (5).
const std::string kPixel("\x44\x01", 2);
// Clear, then code 7, which no string has been given yet.
const std::string kUndefinedCode("\x3c\x01", 2);
const std::string kTrailer = ";";

struct HostileGif {
  const char *name;
  std::string bytes;  // empty: a FIFO
  const char *says;   // what the line on standard error names
};

TEST(PackHostileGif, RefusedAtOnceWithOneLine) {
  OutDir out;
  const std::string good = Screen(1, 1) + Image(1, 1, kPixel) + Image(1, 1, kPixel) + Image(1, 1, kPixel) + kTrailer;
  const std::vector<HostileGif> cases = {
      {"short header", "GIF89a", "not a GIF picture"},
      {"cut in the screen's colours", Screen(1, 1).substr(0, 15), "not a GIF picture"},
      {"image of width 0 as frame 1", Screen(1, 1) + Image(0, 1, kPixel) + kTrailer, "frame 1 is an image of 0 x 1"},
      {"image of width 0 as frame 2", Screen(1, 1) + Image(1, 1, kPixel) + Image(0, 1, kPixel) + kTrailer, "frame 2"},
      {"undefined LZW code in frame 2 of 3",
       Screen(1, 1) + Image(1, 1, kPixel) + Image(1, 1, kUndefinedCode) + Image(1, 1, kPixel) + kTrailer, "frame 2"},
      {"LZW data ends before frame 2's pixels",
       Screen(1, 1) + Image(1, 1, kPixel) + Image(1, 2, kPixel) + Image(1, 1, kPixel) + kTrailer, "frame 2"},
      {"minimum code size 12 in frame 2",
       Screen(1, 1) + Image(1, 1, kPixel) + Image(1, 1, kPixel, 12) + Image(1, 1, kPixel) + kTrailer, "frame 2"},
      {"cut in frame 3's data", good.substr(0, good.size() - 4), "frame 3"},
      {"cut after frame 3, no trailer", good.substr(0, good.size() - 1), "after frame 3"},
      {"an unknown record after frame 1", Screen(1, 1) + Image(1, 1, kPixel) + "\x01" + Image(1, 1, kPixel) + kTrailer,
       "after frame 1"},
      {"canvas of 32760 x 32767", Screen(32760, 32767) + Image(1, 1, kPixel) + kTrailer, "64 MiB"},
      {"a FIFO", "", "not a regular file"},
  };
  for (const HostileGif &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string gif = out / "in.gif", flc = out / "out.flc";
    fs::remove(gif);
    fs::remove(flc);
    if (c.bytes.empty()) {
      ASSERT_EQ(::mkfifo(gif.c_str(), 0600), 0);
    } else {
      WriteAll(gif, c.bytes);
    }
    RunOptions quick;
    quick.timeout_seconds = 20;
    ProcessResult r = RunProcess({FLICTOOL, "pack", gif, flc}, quick);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("in.gif: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(flc));
  }
  // The same three frames whole pack as three.
  fs::remove(out / "in.gif");  // the FIFO
  WriteAll(out / "in.gif", good);
  ProcessResult r = Tool({"pack", out / "in.gif", out / "out.flc"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(Tool({"info", out / "out.flc"}).out.find("frames 3\n"), std::string::npos);
}

}  // namespace
