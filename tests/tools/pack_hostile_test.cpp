// SPDX-License-Identifier: MIT
// pack over hostile folders: what it reads is checked, never waited on, and
// never written. Each case is refused with one line and status 2, leaves no
// output and no change in the folder, which packs again once put right.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pack_support.h"

namespace {

using namespace packtest;

// Nine frames of 13 x 7, FLC, no ring.png: unpacked into out/u.
std::string Unpacked(const OutDir &out) {
  auto pics = Wandering(13, 7, 9, 5, 21);
  flicw::TempFile file(flicw::Encode(flicw::kFlc, pics, std::vector<Palette>(pics.size(), RandomPalette(4))).Build());
  ProcessResult r = Tool({"unpack", file.path(), out / "u"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return out / "u";
}

// What the folder holds: each entry's name and its bytes, or its kind.
std::map<std::string, std::string> State(const std::string &dir) {
  std::map<std::string, std::string> m;
  for (const auto &e : fs::directory_iterator(dir)) {
    const fs::file_status s = e.symlink_status();
    m[e.path().filename().string()] = fs::is_regular_file(s) ? ReadFile(e.path().string())
                                      : fs::is_fifo(s)       ? "<fifo>"
                                      : fs::is_directory(s)  ? "<folder>"
                                                             : "<other>";
  }
  return m;
}

// Gives frame n's entry of frame_list a skipped chunk of `type`.
void Skipped(const std::string &dir, int n, int type) {
  const std::string path = dir + "/flic.json";
  std::string s = ReadFile(path);
  size_t at = 0;
  for (int k = 0; k < n; ++k) at = s.find("\"delay\":", at + 1);
  ASSERT_NE(at, std::string::npos);
  s.insert(at, "\"skipped\": [{\"at\": 0, \"type\": " + std::to_string(type) + ", \"data\": \"AAAA\"}], ");
  WriteAll(path, s);
}

void Fifo(const std::string &path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// A PNG of 4000 x 4000 cut after its header: only a reader that decodes
// before it compares the sides gets to the cut.
void CutAfterHeader(const std::string &path) {
  WriteRgbPng(path, 4000, 4000, std::vector<uint8_t>(size_t(4000) * 4000 * 3));
  fs::resize_file(path, 40);
}

struct Case {
  std::string what;
  // Spoils the folder u in out; returns OUT (out/x.flc when empty).
  std::function<std::string(const OutDir &out, const std::string &dir)> spoil;
  std::vector<std::string> message;  // what the one line holds
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // Chunk types the player decodes: written back as they are they would
  // change the pictures the PNGs give.
  int frame = 1;
  for (int type : {4, 7, 11, 12, 13, 15, 16}) {
    const int n = frame++;
    cases.push_back({"skipped chunk of type " + std::to_string(type),
                     [n, type](const OutDir &, const std::string &d) { return Skipped(d, n, type), std::string(); },
                     {"flic.json", "frame " + std::to_string(n) + ":", "type " + std::to_string(type)}});
  }
  cases.push_back({"flic.json a folder",
                   [](const OutDir &, const std::string &d) {
                     fs::remove(d + "/flic.json");
                     fs::create_directory(d + "/flic.json");
                     return std::string();
                   },
                   {"flic.json", "folder"}});
  cases.push_back({"flic.json of 9 MiB",
                   [](const OutDir &, const std::string &d) {
                     WriteAll(d + "/flic.json", ReadFile(d + "/flic.json") + std::string(9 << 20, ' '));
                     return std::string();
                   },
                   {"flic.json", "8 MiB"}});
  cases.push_back({"flic.json nested 100000 deep",
                   [](const OutDir &, const std::string &d) {
                     std::string s = ReadFile(d + "/flic.json");
                     s.insert(1, "\"extra\": " + std::string(100000, '[') + std::string(100000, ']') + ",");
                     WriteAll(d + "/flic.json", s);
                     return std::string();
                   },
                   {"flic.json", "nested", "64"}});
  for (const char *leaf : {"frame-0003.png", "ring.png", "flic.json"})
    cases.push_back({std::string("FIFO as ") + leaf,
                     [leaf](const OutDir &, const std::string &d) { return Fifo(d + "/" + leaf), std::string(); },
                     {leaf, "not a regular file"}});
  cases.push_back({"frame of another size, cut after its header",
                   [](const OutDir &, const std::string &d) {
                     CutAfterHeader(d + "/frame-0005.png");
                     return std::string();
                   },
                   {"frame-0005.png", "width 4000, not 13"}});
  // OUT in the folder, under a name pack reads or any other, by any path.
  for (const char *leaf : {"ring.png", "frame-0010.png", "new.flc"})
    cases.push_back({std::string("OUT is the folder's ") + leaf,
                     [leaf](const OutDir &, const std::string &d) { return d + "/" + leaf; },
                     {leaf, "inside the folder"}});
  cases.push_back({"OUT through ..", [](const OutDir &, const std::string &d) { return d + "/../u/ring.png"; },
                   {"ring.png", "inside the folder"}});
  cases.push_back({"OUT through a symlinked folder",
                   [](const OutDir &out, const std::string &d) {
                     fs::create_directory_symlink(d, out / "link");
                     return out / "link/frame-0010.png";
                   },
                   {"frame-0010.png", "inside the folder"}});
  cases.push_back({"OUT a symlink to a new name in the folder",
                   [](const OutDir &out, const std::string &d) {
                     fs::create_symlink(d + "/ring.png", out / "x.flc");
                     return out / "x.flc";
                   },
                   {"x.flc", "inside the folder"}});
  return cases;
}

TEST(PackHostile, RefusedWithOneLineNothingWrittenFolderUntouched) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.what);
    OutDir out;
    const std::string dir = Unpacked(out);
    const auto original = State(dir);
    std::string target = c.spoil(out, dir);
    if (target.empty()) target = out / "x.flc";
    const auto spoiled = State(dir);
    RunOptions quick;
    quick.timeout_seconds = 20;  // a reader that waits on a FIFO is killed, not waited for
    ProcessResult r = RunProcess({FLICTOOL, "pack", dir, target}, quick);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const std::string &m : c.message) EXPECT_NE(r.err.find(m), std::string::npos) << m << " in " << r.err;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(State(dir) == spoiled) << "the folder changed";
    // Put right, the folder packs.
    for (const auto &e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    for (const auto &[leaf, bytes] : original) WriteAll(dir + "/" + leaf, bytes);
    r = Tool({"pack", dir, out / "again.flc"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

}  // namespace
