// SPDX-License-Identifier: MIT
// Frames that show what the frame before shows: unpack writes no PNG for
// them but a "same_as" entry, pack reads the PNG named there, and bad
// references are refused. A tiny file that declares 65535 frames of a huge
// picture unpacks in bounded time and memory, or is refused at a bound.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "pack_support.h"

namespace {

using namespace packtest;
using Json = nlohmann::json;

#ifdef KAVREL_SANITIZED
constexpr double kSlack = 5;  // instrumented build
#else
constexpr double kSlack = 1;
#endif

std::set<std::string> Pngs(const std::string &dir) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") names.insert(e.path().filename().string());
  return names;
}

// Frame number (1 on) -> the frame its entry repeats.
std::map<int, int> Repeats(const std::string &dir) {
  Json j = Json::parse(ReadFile(dir + "/flic.json"));
  std::map<int, int> m;
  for (size_t k = 0; k < j["frame_list"].size(); ++k)
    if (j["frame_list"][k].contains("same_as")) m[int(k) + 1] = j["frame_list"][k]["same_as"].get<int>();
  return m;
}

void SetSameAs(const std::string &dir, size_t k, const Json &v) {
  Json j = Json::parse(ReadFile(dir + "/flic.json"));
  j["frame_list"][k]["same_as"] = v;
  WriteAll(dir + "/flic.json", j.dump(2));
}

TEST(UnpackRepeats, AFrameThatChangesNothingHasNoPngOfItsOwn) {
  OutDir out;
  flicw::TempFile file(RepeatedFrames());
  ProcessResult r = Tool({"unpack", file.path(), out / "u"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Pngs(out / "u"), (std::set<std::string>{"frame-0001.png", "frame-0004.png", "frame-0006.png",
                                                    "frame-0007.png", "frame-0009.png"}));
  EXPECT_EQ(Repeats(out / "u"), (std::map<int, int>{{2, 1}, {3, 1}, {5, 4}, {8, 7}}));
}

// A hand-edited folder may name any earlier frame, one that repeats another
// too: frame 9 shows frame 4 again, through frame 5.
TEST(PackRepeats, AnEarlierFrameAndAChainOfRepeats) {
  OutDir out;
  flicw::TempFile file(RepeatedFrames());
  ASSERT_EQ(Tool({"unpack", file.path(), out / "u"}).exit_code, 0);
  fs::remove(out / "u/frame-0009.png");
  SetSameAs(out / "u", 8, 5);
  ProcessResult r = Tool({"pack", out / "u", out / "p.flc"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(PicturesAndPalettes(out / "p.flc"), PicturesAndPalettes(file.path()));
}

TEST(PackRepeats, BadReferenceIsRefusedWithOneLine) {
  struct Case {
    const char *what;
    size_t entry;  // frame_list index: frame entry + 1
    Json value;
    const char *says;
  } cases[] = {
      {"a later frame", 1, 3, "is 3, not an earlier frame (1 to 1)"},
      {"itself", 3, 4, "is 4, not an earlier frame (1 to 3)"},
      {"frame 1", 0, 1, "is 1, not an earlier frame (frame 1 has none)"},
      {"frame 0", 4, 0, "is 0, not an earlier frame"},
      {"below 0", 4, -2, "is -2, not an earlier frame"},
      {"past the frames", 4, 70000, "is 70000, not an earlier frame"},
      {"a huge number", 4, uint64_t(1) << 63, "is 9223372036854775808, not an earlier frame"},
      {"a string", 1, "1", "must be the number of an earlier frame"},
      {"a fraction", 1, 1.5, "must be the number of an earlier frame"},
      {"true", 1, true, "must be the number of an earlier frame"},
      {"null", 1, nullptr, "must be the number of an earlier frame"},
      {"a list", 1, Json::array({1}), "must be the number of an earlier frame"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OutDir out;
    flicw::TempFile file(RepeatedFrames());
    ASSERT_EQ(Tool({"unpack", file.path(), out / "u"}).exit_code, 0);
    SetSameAs(out / "u", c.entry, c.value);
    ProcessResult r = Tool({"pack", out / "u", out / "x.flc"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const std::string field = "flic.json: field \"frame_list[" + std::to_string(c.entry) + "].same_as\" ";
    EXPECT_NE(r.err.find(field + c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out / "x.flc"));
  }
}

// A repeated frame that has a PNG as well is refused, whichever was meant.
TEST(PackRepeats, ARepeatWithAPngOfItsOwnIsRefused) {
  OutDir out;
  flicw::TempFile file(RepeatedFrames());
  ASSERT_EQ(Tool({"unpack", file.path(), out / "u"}).exit_code, 0);
  fs::copy_file(out / "u/frame-0001.png", out / "u/frame-0002.png");
  ProcessResult r = Tool({"pack", out / "u", out / "x.flc"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("frame-0002.png: is there, but flic.json's frame_list[1] repeats"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(out / "x.flc"));
}

constexpr uint16_t kHugeW = 8192, kHugeH = 8191;  // the largest frame surface of 64 MiB

// `frames` frames of 8192 x 8191 declared: frame 1 sets two colours and two
// pixels, and frames 2 to `changing` each write those pixels again or, with
// `colours`, change colour 1. The file ends after them; the frames past its
// end are empty.
flicw::Bytes Huge(uint16_t frames, int changing, bool colours = false) {
  flicw::File f;
  f.header.type = flicw::kFlc;
  f.header.frames = frames;
  f.header.width = kHugeW;
  f.header.height = kHugeH;
  // DELTA_FLC: one line, one packet: skip 10 pixels, copy one word.
  const flicw::Bytes pixels = flicw::Chunk(flicw::kDeltaFlc, {1, 0, 1, 0, 10, 1, 1, 1});
  f.frames.push_back(flicw::Frame({flicw::Color256({{0, {{0, 0, 0}, {255, 0, 0}}}}), pixels}));
  for (int n = 2; n <= changing; ++n)
    f.frames.push_back(flicw::Frame({colours ? flicw::Color256({{1, {{uint8_t(n), 0, 0}}}}) : pixels}));
  return f.Build();
}

// The peak resident size of the largest child this process waited for, in
// MiB; not asked for under the sanitizers.
[[maybe_unused]] double ChildPeakMiB() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_maxrss) / 1024;
}

// A 180-byte file of 65535 frames: one PNG, 65534 repeats, in seconds.
TEST(UnpackRepeats, TinyFileOfManyHugeFramesIsQuick) {
  OutDir out;
  const flicw::Bytes bytes = Huge(65535, 1);
  ASSERT_LT(bytes.size(), 200u);
  flicw::TempFile file(bytes);
  const auto t0 = std::chrono::steady_clock::now();
  ProcessResult r = RunProcess({FLICTOOL, "unpack", file.path(), out / "u"}, {.timeout_seconds = 60 * kSlack});
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_FALSE(r.timed_out) << "not done in " << 60 * kSlack << " s";
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_LT(s, 10 * kSlack);
#ifndef KAVREL_SANITIZED  // under the sanitizers a process's peak is mostly their own memory
  EXPECT_LT(ChildPeakMiB(), 500);
#endif
  EXPECT_EQ(Pngs(out / "u"), std::set<std::string>{"frame-0001.png"});
  const std::map<int, int> repeats = Repeats(out / "u");
  EXPECT_EQ(repeats.size(), 65534u);
  EXPECT_TRUE(std::all_of(repeats.begin(), repeats.end(), [](auto &e) { return e.second == 1; }));
}

// Frames that write pixels cost their whole picture, even when they turn out
// to repeat the frame before, and so do frames that change colours only,
// which need a PNG: 64 pictures of 8192 x 8191 fit in 2^32 pixels, the 65th
// does not, and then nothing is kept.
TEST(UnpackRepeats, FramesThatChangeSomethingStopAtTheBound) {
  const struct {
    const char *what;
    int changing;
    bool colours;
  } cases[] = {{"64 frames write pixels", 64, false},
               {"65 frames write pixels", 65, false},
               {"65 frames change a colour", 65, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    OutDir out;
    flicw::TempFile file(Huge(65535, c.changing, c.colours));
    ProcessResult r = RunProcess({FLICTOOL, "unpack", file.path(), out / "u"}, {.timeout_seconds = 120 * kSlack});
    ASSERT_FALSE(r.timed_out);
    if (c.changing == 64) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(Pngs(out / "u"), std::set<std::string>{"frame-0001.png"});
      continue;
    }
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "flictool: " + file.path() + ": frame 65 changes the picture too: more than unpack takes (2^32 "
                     "pixels in all, 8192 x 8191 for each frame that writes pixels or colours); nothing kept\n");
    EXPECT_TRUE(fs::is_empty(out / "u"));
  }
}

}  // namespace
