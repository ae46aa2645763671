// SPDX-License-Identifier: MIT
// A file dropped on the real window under Xvfb, sent by an XDND source of
// the test's own (xdnd.cpp) as a file manager sends it: the window plays the
// dropped file; one that cannot be opened leaves what plays. A folder
// dropped, and words of the command line, are lists.
#include <gtest/gtest.h>

#include <filesystem>

#include "pictures.h"
#include "xdnd.h"
#include "xsession.h"

namespace {

using xtest::Image;
using xtest::XSession;

const std::string kFli = std::string(KAVREL_BUILD_DIR) + "/demo.fli";
const std::string kFlc = std::string(KAVREL_BUILD_DIR) + "/demo.flc";

TEST(RealWindowDrop, ADroppedFilePlaysAndOneThatFailsLeavesWhatPlays) {
  int width = 0, height = 0;
  std::vector<std::vector<uint32_t>> pictures = xtest::PlayedPictures(kFlc, 1, &width, &height);
  ASSERT_FALSE(pictures.empty()) << kFlc;
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  pid_t pid = x.Spawn({KAVREL_PROGRAM, kFli});
  unsigned long w = x.FindWindow("^Kavrel \\[demo\\.fli\\]$");
  ASSERT_NE(w, 0u);
  std::string error;
  ASSERT_TRUE(xtest::DropFiles(x.display(), w, {kFlc}, &error)) << error;
  EXPECT_NE(x.FindWindow("^Kavrel \\[demo\\.flc\\]$", 5000), 0u) << "the dropped file does not play";
  auto showsAPicture = [&] {
    Image img = x.Screenshot(w);
    if (img.width != width || img.height <= height) return false;
    std::vector<uint32_t> client = img.Crop(0, img.height - height, width, height).pixels;
    return std::find(pictures.begin(), pictures.end(), client) != pictures.end();
  };
  EXPECT_TRUE(xtest::WaitUntil(5000, showsAPicture)) << "the window does not show demo.flc";

  // A name that fails: the message says why, and demo.flc plays on.
  ASSERT_TRUE(xtest::DropFiles(x.display(), w, {kFlc + ".gone"}, &error)) << error;
  unsigned long box = x.FindWindow("^Error$", 5000);
  EXPECT_NE(box, 0u) << "no message";
  x.Activate(box);
  x.Keys("Return");
  EXPECT_TRUE(x.WindowGone("^Error$"));
  EXPECT_NE(x.FindWindow("^Kavrel \\[demo\\.flc\\]$", 3000), 0u);
  EXPECT_TRUE(xtest::WaitUntil(5000, showsAPicture));
  x.Activate(w);
  x.Keys("ctrl+w");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
}

// The command line's words play what can, the title saying what could not
// (no message to dismiss); a folder dropped plays its animations as a list.
TEST(RealWindowDrop, CommandLineWordsAndADroppedFolderAreLists) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(KAVREL_BUILD_DIR) / "qt-drop-folder";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(kFlc, dir / "b.flc");
  fs::copy_file(kFli, dir / "a.fli");
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  pid_t pid = x.Spawn({KAVREL_PROGRAM, kFli, kFli + ".gone", kFlc});
  unsigned long w = x.FindWindow(
      "^Kavrel \\[demo\\.fli\\] \\(1 of 2\\) - skipped demo\\.fli\\.gone: no such file or directory$");
  ASSERT_NE(w, 0u) << "the title does not say what was skipped";
  EXPECT_EQ(x.FindWindow("^Error$", 500), 0u) << "a message stops the start";
  x.Activate(w);
  x.Keys("Next");
  EXPECT_NE(x.FindWindow("^Kavrel \\[demo\\.flc\\] \\(2 of 2\\)$", 5000), 0u);

  std::string error;
  ASSERT_TRUE(xtest::DropFiles(x.display(), w, {dir.string()}, &error)) << error;
  EXPECT_NE(x.FindWindow("^Kavrel \\[a\\.fli\\] \\(1 of 2\\)$", 5000), 0u) << "the folder does not play";
  x.Activate(w);
  x.Keys("Next");
  EXPECT_NE(x.FindWindow("^Kavrel \\[b\\.flc\\] \\(2 of 2\\)$", 5000), 0u);
  x.Keys("ctrl+w");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);
  fs::remove_all(dir);
}

}  // namespace
