// SPDX-License-Identifier: MIT
// The real program on native Wayland, under a headless weston with its
// screenshots: the window's pixels reach the compositor opaque, so that the
// frame in the screenshot is the decoder's picture exactly over a patterned
// desktop, at actual size, after F11 and Esc (playing and paused) and in
// Double, whose 600 x 600 picture stays whole on the 1024 x 768 screen
// wherever the compositor put the smaller window. WinMain runs in this
// process on the Qt backend; keys go to the window as Qt key events (the
// headless compositor has no input). Skips with one line when weston or its
// Wayland platform cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/kavrel.h"
#include "flicwriter.h"
#include "host/backends/qt/qt_backend.h"
#include "host/backends/qt/top_window.h"
#include "host/program.h"
#include "pictures.h"

extern char **environ;
namespace fs = std::filesystem;

namespace {

struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
};

// weston on its headless backend, in a runtime folder of its own.
class Weston {
 public:
  Weston() {
    char tmpl[] = "/tmp/kavrel-weston-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    fs::create_directories(dir_ / "shots");
    fs::create_directories(dir_ / "config");
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);  // no settings of the user's
    const char *argv[] = {"weston", "--backend=headless-backend.so", "--use-pixman", "--socket=kavrel",
                          "--width=1024", "--height=768", "--debug", "--idle-time=0", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "weston.log").c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, "weston", &actions, nullptr, const_cast<char **>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; pid_ && i < 100 && !ok_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ok_ = fs::exists(dir_ / "kavrel") && Screenshot().width > 0;
    }
    setenv("WAYLAND_DISPLAY", "kavrel", 1);
  }
  ~Weston() {
    if (pid_) kill(pid_, SIGTERM), waitpid(pid_, nullptr, 0);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  bool ok() const { return ok_; }

  // The compositor's output now.
  Shot Screenshot() const {
    Shot s;
    for (const auto &e : fs::directory_iterator(dir_ / "shots")) fs::remove(e.path());
    const std::string cmd = "cd '" + (dir_ / "shots").string() +
                            "' && WAYLAND_DISPLAY=kavrel weston-screenshooter >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return s;
    for (const auto &e : fs::directory_iterator(dir_ / "shots")) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_file(&image, e.path().c_str())) continue;
      image.format = PNG_FORMAT_RGB;
      std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
      if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) continue;
      s.width = int(image.width), s.height = int(image.height);
      for (size_t i = 0; i + 2 < px.size(); i += 3)
        s.rgb.push_back(uint32_t(px[i]) << 16 | px[i + 1] << 8 | px[i + 2]);
    }
    return s;
  }

 private:
  fs::path dir_;
  pid_t pid_ = 0;
  bool ok_ = false;
};

// Whether the w x h picture `want` lies somewhere in the screenshot, exactly.
bool Holds(const Shot &s, const std::vector<uint32_t> &want, int w, int h) {
  for (int y = 0; y + h <= s.height; ++y)
    for (int x = 0; x + w <= s.width; ++x) {
      if (s.rgb[size_t(y) * s.width + x] != want[0]) continue;
      bool all = true;
      for (int j = 0; j < h && all; ++j)
        all = std::equal(want.begin() + long(j) * w, want.begin() + long(j + 1) * w,
                         s.rgb.begin() + long(y + j) * s.width + x);
      if (all) return true;
    }
  return false;
}

std::vector<uint32_t> Zoomed(const std::vector<uint32_t> &pic, int w, int h, int z) {
  std::vector<uint32_t> out;
  for (int y = 0; y < z * h; ++y)
    for (int x = 0; x < z * w; ++x) out.push_back(pic[size_t(y / z) * w + x / z]);
  return out;
}

host::qt::TopWindow *MainWindow() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *top = dynamic_cast<host::qt::TopWindow *>(w); top && top->isVisible()) return top;
  return nullptr;
}

void Press(Qt::Key key) {
  QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
  if (auto *top = MainWindow()) QCoreApplication::sendEvent(top, &ev);
}

void Choose(const char *item) {
  if (auto *top = MainWindow())
    for (QAction *a : top->findChildren<QAction *>())
      if (a->text().remove('&') == QLatin1String(item)) a->trigger();
}

// Steps run one after the other from Qt's event loop, while the program
// plays: each acts, then the screenshots are looked at until the picture
// shows (or 10 s pass).
struct Step {
  const char *name;
  std::function<void()> act;
  std::vector<uint32_t> want;
  int w, h;
};

TEST(Wayland, TheFrameIsExactAndOpaqueActualAfterFullscreenAndDouble) {
  Weston weston;
  if (!weston.ok()) GTEST_SKIP() << "weston did not start headless";
  setenv("QT_QPA_PLATFORM", "wayland", 1);
  const int w = 300, h = 300;
  flicw::Picture pic(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pic.at(x, y) = uint8_t((x * 7 + y * 13) % 251 + 1);
  flicw::Palette pal;
  for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i * 37), uint8_t(i * 91), uint8_t(i * 53)};
  flicw::TempFile file(flicw::Encode(flicw::kFlc, {pic}, {pal}).Build());
  int pw = 0, ph = 0;
  const std::vector<std::vector<uint32_t>> pictures = xtest::PlayedPictures(file.path(), 0, &pw, &ph);
  ASSERT_EQ(pictures.size(), 1u);
  const std::vector<uint32_t> &actual = pictures[0];
  const std::vector<uint32_t> doubled = Zoomed(actual, w, h, 2);

  std::vector<std::string> args = {"kavrel", file.path()};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  int argc = int(argv.size());
  auto backend = std::make_unique<host::qt::QtBackend>(argc, argv.data());
  if (QGuiApplication::platformName() != QLatin1String("wayland")) GTEST_SKIP() << "no Qt Wayland platform";

  const auto fullScreenAndBack = [] {
    Press(Qt::Key_F11);
    QTimer::singleShot(1500, [] { Press(Qt::Key_Escape); });
  };
  const std::vector<Step> steps = {
      {"actual size", [] {}, actual, w, h},
      {"playing, after F11 and Esc", fullScreenAndBack, actual, w, h},
      {"paused, after F11 and Esc", [&] { Press(Qt::Key_Space), fullScreenAndBack(); }, actual, w, h},
      {"double", [] { Choose("Double"); }, doubled, 2 * w, 2 * h},
      {"double, after F11 and Esc", fullScreenAndBack, doubled, 2 * w, 2 * h},
  };
  std::vector<std::string> failed;
  size_t at = 0;
  std::chrono::steady_clock::time_point since;
  std::function<void()> next;
  QTimer poll;
  poll.setInterval(200);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!MainWindow()) return;  // not shown yet
    const Step &s = steps[at];
    const bool shown = Holds(weston.Screenshot(), s.want, s.w, s.h);
    const bool late = std::chrono::steady_clock::now() - since > std::chrono::seconds(10);
    if (!shown && !late) return;
    if (!shown) failed.push_back(s.name);
    if (++at == steps.size()) {
      poll.stop();
      if (auto *top = MainWindow()) top->close();
      return;
    }
    since = std::chrono::steady_clock::now();
    steps[at].act();
  });
  since = std::chrono::steady_clock::now();
  poll.start();
  const int code = host::RunProgram(argc, argv.data(), &resources, WinMain, std::move(backend));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(at, steps.size()) << "the program ended early";
  EXPECT_TRUE(failed.empty()) << "not shown exactly: " << ::testing::PrintToString(failed);
}

}  // namespace
