// SPDX-License-Identifier: MIT
// Every sample played through the real WinMain: after each tick the surface
// matches the sample's .sums line and the client area shows exactly the
// surface through its colour table, through the loop and back. Without the
// samples beside the project these skip, each suite saying so once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fixture.h"
#include "probe.h"
#include "samples.h"

using fixture::InChild;
using probe::Live;
using probe::Script;

namespace {

void PlaysLikeItsSums(const std::string &name, UINT mode) {
  std::vector<probe::SumLine> sums = probe::ReadSums(probe::Sample(name) + ".sums");
  ASSERT_GE(sums.size(), 2u);
  // frames 1 .. N + 1, then 2 .. N + 1 after the return, and 2 again
  std::vector<size_t> expected;
  for (size_t i = 0; i < sums.size(); i++) expected.push_back(i);
  for (size_t i = 1; i < sums.size(); i++) expected.push_back(i);
  expected.push_back(1);

  EXPECT_EQ(0, InChild([&] {
    std::vector<probe::Shown> seen;
    auto look = [&](const Live &live) { seen.push_back(probe::Inspect(live.main)); };
    Script s;
    if (mode == IDM_STRETCH) s.Menu(IDM_STRETCH);
    s.Call(look);
    for (size_t i = 1; i < expected.size(); i++) s.AfterTicks(1).Call(look);
    s.Close();
    probe::Run r = probe::Play({probe::Sample(name)}, s);
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); i++) {
      const probe::SumLine &want = sums[expected[i]];
      ASSERT_EQ(seen[i].indexCrc, want.indexCrc) << "read " << i << ", frame " << want.n;
      ASSERT_EQ(seen[i].paletteCrc, want.paletteCrc) << "read " << i << ", frame " << want.n;
      ASSERT_EQ(seen[i].wrongPixels, 0) << "read " << i << ", frame " << want.n;
    }
    EXPECT_EQ(r.exitCode, 0);
  }));
}

TEST(Samples, PlayWithTheRightPixelsAtActualSize) {
  SKIP_WITHOUT_SAMPLES("samples");
  for (const char *name : {"a.fli", "2422.flc", "hopper.fli", "hopper_palette_chunk_second.fli"}) {
    SCOPED_TRACE(name);
    PlaysLikeItsSums(name, IDM_ACTUAL);
  }
}

TEST(Samples, PlayWithTheRightPixelsStretchedToTheirOwnSize) {
  SKIP_WITHOUT_SAMPLES("samples");
  PlaysLikeItsSums("2422.flc", IDM_STRETCH);
}

}  // namespace

namespace {

// Every damaged file plays through the window without a fault. One test per
// file, so that they run side by side; one that skips without the files.
std::vector<std::string> DamagedFiles() {
  if (!samples::Missing("samples/bad").empty()) return {samples::kNone};
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(samples::kShared + "/samples/bad", ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Damaged : public testing::TestWithParam<std::string> {};

TEST_P(Damaged, PlaysThroughTheWindow) {
  if (GetParam() == samples::kNone) GTEST_SKIP() << samples::Missing("samples/bad");
  std::string file = samples::kShared + "/samples/bad/" + GetParam();
  EXPECT_EQ(0, InChild([&] {
    // At actual size every tick repaints the whole picture (up to 4096 x 4096
    // here): a few ticks, then many stretched into a small window.
    Script s;
    s.AfterTicks(2).Menu(IDM_STRETCH).Resize(123, 77).StopAfterTicks(40);
    probe::Run r = probe::Play({file}, s);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.messageBoxes.empty() || r.ticks == 0);
    EXPECT_TRUE(r.ticks == 40 || r.ticks == 0);
  }));
}

INSTANTIATE_TEST_SUITE_P(Samples, Damaged, testing::ValuesIn(DamagedFiles()),
                         [](const testing::TestParamInfo<std::string> &info) {
                           std::string name;
                           for (char c : info.param) name += isalnum((unsigned char)c) ? c : '_';
                           return name;
                         });

}  // namespace
