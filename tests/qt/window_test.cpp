// SPDX-License-Identifier: MIT
// The real program in a real window under Xvfb: title, client size, the
// picture, the menus through the keyboard, the About box, the window
// manager's close, and no CPU use while idle or minimized. They play a.fli
// and open 2422.flc from the samples beside the project, or, where those are
// missing, the demo animations of the build.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "pictures.h"
#include "samples.h"
#include "xsession.h"

namespace {

using xtest::Image;
using xtest::XSession;

// The sample, or the demo animation when the samples are not there (said
// once).
std::string SampleOrDemo(const std::string &sample, const std::string &demo) {
  if (samples::Missing().empty()) return samples::kShared + "/samples/" + sample;
  static const bool said =
      (std::printf("no %s/samples: the demo animations stand in\n", samples::kShared.c_str()), true);
  (void)said;
  return std::string(KAVREL_BUILD_DIR) + "/" + demo;
}

// The title regex for the window playing path: "Kavrel [leaf]".
std::string TitleOf(const std::string &path) {
  std::string re = "^Kavrel \\[";
  for (char c : std::filesystem::path(path).filename().string()) {
    if (!std::isalnum(static_cast<unsigned char>(c))) re += '\\';
    re += c;
  }
  return re + "\\]$";
}

const std::string kSample = SampleOrDemo("a.fli", "demo.fli");
const std::string kOther = SampleOrDemo("2422.flc", "demo.flc");
const std::string kTitle = TitleOf(kSample);

// Every frame of a file as RGB, top-down, width x height.
std::set<std::vector<uint32_t>> Frames(const std::string &path, int *width, int *height) {
  std::vector<std::vector<uint32_t>> played = xtest::PlayedPictures(path, 1, width, height);
  return std::set<std::vector<uint32_t>>(played.begin(), played.end());
}

// Takes every step-th pixel from (offset, offset): a picture stretched by
// step back at its own size.
std::vector<uint32_t> Sample(const Image &img, int step, int offset, int width, int height) {
  std::vector<uint32_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(img.At(x * step + offset, y * step + offset));
  return out;
}

class RealWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    x_ = new XSession;
    frames_ = new std::set<std::vector<uint32_t>>(Frames(kSample, &width_, &height_));
  }
  static void TearDownTestSuite() {
    delete x_;
    delete frames_;
  }
  void SetUp() override {
    ASSERT_TRUE(x_->ok()) << "Xvfb or openbox did not start";
    ASSERT_FALSE(frames_->empty()) << kSample;
  }
  void TearDown() override {
    if (pid_ > 0 && XSession::Wait(pid_, 0) == -1) pid_ = 0;  // killed if still running
  }
  // Starts kavrel with args and waits for its window titled title.
  unsigned long Start(const std::vector<std::string> &args, const std::string &titleRegex) {
    std::vector<std::string> argv = {KAVREL_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return x_->Open(argv, titleRegex, &pid_);
  }
  // Puts window w beside the window other (a dialog or the help viewer), so
  // that both can be seen.
  void SideBySide(unsigned long other, unsigned long w) {
    x_->Run("xdotool windowmove --sync " + std::to_string(other) + " 0 0");
    x_->Run("xdotool windowmove --sync " + std::to_string(w) + " 900 750");
  }
  // The client area: the window below its menu bar.
  static Image Client(const Image &window, int clientHeight) {
    return window.Crop(0, window.height - clientHeight, window.width, clientHeight);
  }
  bool ShowsAFrame(unsigned long w) {
    Image img = x_->Screenshot(w);
    return img.width == width_ && img.height > height_ &&
           frames_->count(Client(img, height_).pixels) == 1;
  }

  static XSession *x_;
  static std::set<std::vector<uint32_t>> *frames_;
  static int width_, height_;
  pid_t pid_ = 0;
};

XSession *RealWindow::x_;
std::set<std::vector<uint32_t>> *RealWindow::frames_;
int RealWindow::width_, RealWindow::height_;

TEST_F(RealWindow, PlaysTheFileAtItsSizeAndSnapsBackInActualMode) {
  unsigned long w = Start({kSample}, kTitle);
  ASSERT_NE(w, 0u) << "no window titled " << kTitle;
  ASSERT_EQ(width_, 320);
  ASSERT_EQ(height_, 200);
  // The screenshot shows a frame of the file through its palette, pixel for pixel.
  EXPECT_TRUE(xtest::WaitUntil(5000, [&] { return ShowsAFrame(w); }));
  Image first = x_->Screenshot(w);
  EXPECT_EQ(first.width, 320);
  int bar = first.height - 200;
  EXPECT_GT(bar, 10);  // the menu bar
  EXPECT_LT(bar, 60);
  // It plays: the picture changes.
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return x_->Screenshot(w).pixels != first.pixels; }));

  // Dragged larger in Actual mode, the window springs back to the picture.
  x_->Run("xdotool windowsize " + std::to_string(w) + " 500 400");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(xtest::WaitUntil(5000, [&] {
    Image img = x_->Screenshot(w);
    return img.width == 320 && img.height == 200 + bar;
  }));
}

TEST_F(RealWindow, StretchableStretchesThePictureOverTheResizedClientArea) {
  unsigned long w = Start({kSample}, kTitle);
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(xtest::WaitUntil(5000, [&] { return ShowsAFrame(w); }));
  int bar = x_->Screenshot(w).height - 200;
  // Twice the size: every way of stretching doubles each pixel. A loaded
  // machine may drop a key of the menu's; then the window springs back
  // (Actual mode), and the keys go again.
  auto stretched = [&] {
    Image img = x_->Screenshot(w);
    if (img.width != 640 || img.height != 400 + bar) return false;
    Image client = Client(img, 400);
    auto a = Sample(client, 2, 0, 320, 200), b = Sample(client, 2, 1, 320, 200);
    return a == b && frames_->count(a) == 1;
  };
  bool ok = false;
  for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
    x_->Keys("alt+s s");
    x_->Run("xdotool windowsize " + std::to_string(w) + " 640 " + std::to_string(400 + bar));
    ok = xtest::WaitUntil(4000, stretched);
  }
  EXPECT_TRUE(ok) << "the client area does not show a frame stretched to 640 x 400";
}

TEST_F(RealWindow, AltHAOpensTheAboutBoxWhichEscOkAndCloseEnd) {
  unsigned long w = Start({kSample}, kTitle);
  ASSERT_NE(w, 0u);
  // Esc; Return, which presses the default button OK; the window manager's Close.
  for (const char *key : {"Escape", "Return", "alt+F4"}) {
    SCOPED_TRACE(key);
    x_->Activate(w);
    x_->Keys("alt+h a");
    unsigned long about = x_->FindWindow("^About Kavrel$", 5000);
    ASSERT_NE(about, 0u) << "no About box";
    // Playback stands still behind the About box (moved aside to be seen).
    SideBySide(about, w);
    x_->Activate(about);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Image before = x_->Screenshot(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(x_->Screenshot(w).pixels, before.pixels);
    x_->Keys(key);
    EXPECT_TRUE(x_->WindowGone("^About Kavrel$"));
    // and goes on once it is closed.
    EXPECT_TRUE(xtest::WaitUntil(5000, [&] { return x_->Screenshot(w).pixels != before.pixels; }));
  }
  EXPECT_EQ(XSession::Wait(pid_, 0), -1) << "the program ended";  // still running
  pid_ = 0;
}

TEST_F(RealWindow, FileOpenPlaysOnBehindTheDialogAndLoadsTheTypedName) {
  unsigned long w = Start({kSample}, kTitle);
  ASSERT_NE(w, 0u);
  x_->Keys("alt+f o");
  unsigned long dlg = x_->FindWindow("^Open$", 5000);
  ASSERT_NE(dlg, 0u) << "no file-open dialog";
  // Side by side, so that the window can be seen playing behind the dialog.
  SideBySide(dlg, w);
  x_->Activate(dlg);
  Image before = x_->Screenshot(w);
  EXPECT_TRUE(xtest::WaitUntil(5000, [&] { return x_->Screenshot(w).pixels != before.pixels; }));
  // A typed name is taken as it stands.
  x_->Run("xdotool type --delay 10 '" + kOther + "'");
  x_->Keys("Return");
  EXPECT_NE(x_->FindWindow(TitleOf(kOther), 5000), 0u);
}

TEST_F(RealWindow, HelpIndexOpensTheViewerAlsoWithoutTheHelpFile) {
  // The program alone in a directory of its own: no kavrel.hlp beside it.
  char dir[] = "/tmp/kavrel-help-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string program = std::string(dir) + "/kavrel";
  x_->Run("cp '" KAVREL_PROGRAM "' '" + program + "'");
  for (const std::string &p : {std::string(KAVREL_PROGRAM), program}) {
    SCOPED_TRACE(p);
    pid_ = x_->Spawn({p, kSample});
    unsigned long w = x_->FindWindow(kTitle);
    ASSERT_NE(w, 0u);
    x_->Activate(w);
    x_->Keys("alt+h i");
    unsigned long help = x_->FindWindow("^Kavrel Help$", 5000);
    ASSERT_NE(help, 0u) << "no help viewer";
    // The program carries on beside it.
    SideBySide(help, w);
    Image before = x_->Screenshot(w);
    EXPECT_TRUE(xtest::WaitUntil(5000, [&] { return x_->Screenshot(w).pixels != before.pixels; }));
    kill(pid_, SIGTERM);
    XSession::Wait(pid_, 5000);
    pid_ = 0;
    EXPECT_TRUE(x_->WindowGone("^Kavrel Help$"));
  }
  x_->Run("rm -r '" + std::string(dir) + "'");
}

TEST_F(RealWindow, AFileThatIsNoAnimationIsReportedInAMessageBox) {
  pid_ = x_->Spawn({KAVREL_PROGRAM, KAVREL_HELP_FILE});
  unsigned long box = x_->FindWindow("^Error$");
  ASSERT_NE(box, 0u) << "no message box";
  x_->Activate(box);
  x_->Keys("Return");
  EXPECT_TRUE(x_->WindowGone("^Error$"));
  EXPECT_NE(x_->FindWindow("^Kavrel$", 5000), 0u);  // and the program goes on without a file
}

TEST_F(RealWindow, ClosedThroughTheWindowManagerItExitsWithZero) {
  unsigned long w = Start({kSample}, kTitle);
  ASSERT_NE(w, 0u);
  x_->Keys("alt+F4");  // the window manager's Close
  EXPECT_EQ(XSession::Wait(pid_, 10000), 0);
  pid_ = 0;
}

// Playing as fast as it can, the window is closed by the first request,
// whenever it comes: the window manager's Alt+F4 and its title bar's close
// button (the frame's top right corner) in turns, after waits of 0 to 1.9 s.
TEST_F(RealWindow, PlayingAsFastAsItCanEveryFirstCloseRequestCloses) {
  for (int run = 0; run < 20; ++run) {
    unsigned long w = x_->Open({"env", "KAVREL_TICK_MS=0", KAVREL_PROGRAM, kSample}, kTitle, &pid_);
    ASSERT_NE(w, 0u) << "run " << run;
    std::this_thread::sleep_for(std::chrono::milliseconds(run * 97 % 1900));
    x_->Activate(w);
    if (run % 2 == 0) {
      x_->Keys("alt+F4");
    } else {
      int fx, fy, fw, fh;
      ASSERT_TRUE(x_->Frame(w, &fx, &fy, &fw, &fh)) << "run " << run;
      x_->Run("xdotool mousemove " + std::to_string(fx + fw - 10) + " " + std::to_string(fy + 10) + " click 1");
    }
    EXPECT_EQ(XSession::Wait(pid_, 5000), 0) << "run " << run << (run % 2 ? ": the close button" : ": Alt+F4");
    pid_ = 0;  // ended, or killed by the wait
  }
}

// Without a file: the window colour, and one line of dark text whose
// bounds are centred in the client area.
TEST_F(RealWindow, WithoutAFileShowsTheLineOfHelpAndUsesNoCpu) {
  unsigned long w = Start({}, "^Kavrel$");
  ASSERT_NE(w, 0u) << "no window titled \"Kavrel\"";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Image img = x_->Screenshot(w);
  ASSERT_GT(img.height, 200);
  Image client = Client(img, 200);
  int left = client.width, right = -1, top = client.height, bottom = -1;
  for (int y = 0; y < client.height; ++y)
    for (int x = 0; x < client.width; ++x) {
      uint32_t p = client.At(x, y);
      if (p == 0xFFFFFFu) continue;
      ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF) << "not grey text on the background";
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  ASSERT_GE(right, 0) << "no text";
  EXPECT_GT(right - left, 150) << "not a line of text";
  EXPECT_LT(bottom - top, 30) << "more than one line";
  EXPECT_NEAR(left + right, client.width - 1, 6) << "not centred across";
  EXPECT_NEAR(top + bottom, client.height - 1, 12) << "not centred down";
  double cpu = xtest::CpuSeconds(pid_);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_LT(xtest::CpuSeconds(pid_) - cpu, 0.1) << "an idle window used CPU";
}

TEST_F(RealWindow, MinimizedItStopsUsingCpuAndRestoredPlaysOn) {
  unsigned long w = Start({kSample}, kTitle);
  ASSERT_NE(w, 0u);
  x_->Run("xdotool windowminimize --sync " + std::to_string(w));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double cpu = xtest::CpuSeconds(pid_);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_LT(xtest::CpuSeconds(pid_) - cpu, 0.1) << "a minimized window used CPU";
  x_->Activate(w);
  ASSERT_TRUE(xtest::WaitUntil(5000, [&] { return ShowsAFrame(w); }));
  Image now = x_->Screenshot(w);
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return x_->Screenshot(w).pixels != now.pixels; }));
}

}  // namespace
