// SPDX-License-Identifier: MIT
#include "xsession.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char **environ;

namespace xtest {
namespace {

// The environment with the session's display and config folder.
pid_t SpawnWithEnv(const std::vector<std::string> &argv, const std::string &display,
                   const std::string &config,
                   const posix_spawn_file_actions_t *actions = nullptr) {
  std::vector<std::string> env;
  // The inherited values are left out first, since a name that stands twice in an environment may
  // be read either way. An empty display or config then means that the child gets none at all.
  for (char **e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0 && std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
      env.push_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  if (!config.empty()) env.push_back("XDG_CONFIG_HOME=" + config);
  std::vector<char *> a, e;
  for (const auto &s : argv) a.push_back(const_cast<char *>(s.c_str()));
  a.push_back(nullptr);
  // The pointers refer to the strings inside env, so env must be complete before this loop; a
  // later push_back could move them.
  for (auto &s : env) e.push_back(s.data());
  e.push_back(nullptr);
  pid_t pid = 0;
  // Failure is reported as pid 0, which the constructor and destructor take to mean that there is
  // no process.
  if (posix_spawnp(&pid, a[0], actions, nullptr, a.data(), e.data()) != 0) return 0;
  return pid;
}

// Most significant byte first: 00 00 01 02 gives 258.
uint32_t Be32(const unsigned char *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

Image Image::Crop(int x, int y, int w, int h) const {
  Image out;
  out.width = w;
  out.height = h;
  // Nothing clips the rectangle, and At does no range check, so it must lie wholly inside the
  // image.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out.pixels.push_back(At(x + c, y + r));
  return out;
}

// f runs at least once, even with a timeout of 0. The clock is read only between calls, so an f
// that takes long can overrun the limit.
bool WaitUntil(int timeoutMs, const std::function<bool()> &f) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (f()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Each step needs the one before, so the constructor returns at the first failure with ok_ still
// false. What was started by then is kept in the members, and the destructor clears it up.
XSession::XSession() {
  char dir[] = "/tmp/kavrel-xsession-config-XXXXXX";
  if (mkdtemp(dir) == nullptr) return;
  config_ = dir;
  // Xvfb picks a free display and writes its number to the pipe.
  int fds[2];
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child the write end becomes descriptor 3, the one that -displayfd names.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  xvfb_ = SpawnWithEnv({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                        "tcp"},
                       "", config_, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end has to be closed, or the read below would never see the end of the
  // pipe if Xvfb quit without writing a number.
  close(fds[1]);
  std::string number;
  char c;
  while (xvfb_ && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // Covers both a failed spawn and an Xvfb that ended early. Otherwise a line "99" makes the
  // display ":99".
  if (number.empty()) return;
  display_ = ":" + number;
  posix_spawn_file_actions_init(&actions);  // its notes about menus are noise here
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Standard error copies descriptor 1, so this must come after 1 has been opened on /dev/null.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  wm_ = SpawnWithEnv({"openbox", "--sm-disable"}, display_, config_, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // The window manager is up once it tells the current desktop; on a loaded
  // machine (tests run side by side) that can take many seconds.
  ok_ = wm_ && WaitUntil(30000, [this] {
          // xdotool's own output is thrown away, and "up" is printed only when it exits with 0.
          return Run("xdotool get_desktop >/dev/null 2>&1 && echo up") == "up\n";
        });
}

XSession::~XSession() {
  // The window manager ends before the server it is connected to. Programs started with Spawn are
  // not tracked here; their pids are the caller's to wait for.
  for (pid_t p : {wm_, xvfb_})
    if (p > 0) {
      kill(p, SIGTERM);
      Wait(p, 3000);
    }
  // Removed last, when both processes that were given this folder have ended.
  if (!config_.empty()) std::filesystem::remove_all(config_);
}

pid_t XSession::Spawn(const std::vector<std::string> &argv) const {
  return SpawnWithEnv(argv, display_, config_);
}

int XSession::Wait(pid_t pid, int timeoutMs) {
  int status = 0;
  // pid must be a child of this process that has not been waited for yet, as waitpid gives its
  // status only once.
  bool done = WaitUntil(timeoutMs, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!done) {
    kill(pid, SIGKILL);
    // SIGKILL cannot be ignored, so this blocking call returns soon, and it keeps the child from
    // staying behind as a zombie.
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

std::string XSession::Run(const std::string &command) const {
  // The assignments apply only to the first simple command. In "a | b" or "a && b" the program b
  // would not see this display.
  std::string full = "DISPLAY=" + display_ + " XDG_CONFIG_HOME=" + config_ + " " + command;
  std::string out;
  // The exit status is not passed on, and a shell that could not start gives the same empty string
  // as a command that prints nothing.
  if (FILE *f = popen(full.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

unsigned long XSession::FindWindow(const std::string &titleRegex, int timeoutMs) const {
  unsigned long id = 0;
  WaitUntil(timeoutMs, [&] {
    // The expression stands in single quotes for the shell, so it must not contain one itself.
    // WindowGone has the same rule.
    std::istringstream in(Run("xdotool search --onlyvisible --name '" + titleRegex + "' 2>/dev/null"));
    // Takes the first id when several windows match. Empty output fails the read, and the search
    // is tried again.
    return bool(in >> id);
  });
  return id;
}

void XSession::Activate(unsigned long window) const {
  Run("xdotool windowactivate --sync " + std::to_string(window) + " 2>/dev/null");
}

unsigned long XSession::Open(const std::vector<std::string> &argv, const std::string &titleRegex,
                             pid_t *pid) const {
  *pid = Spawn(argv);
  // Waits for the default 10 seconds. *pid is already set by then, so the caller has a process to
  // end even when the result is 0.
  const unsigned long w = FindWindow(titleRegex);
  if (w != 0) Activate(w);
  return w;
}

bool XSession::WindowGone(const std::string &titleRegex, int timeoutMs) const {
  return WaitUntil(timeoutMs, [&] {
    // No output counts as gone, so a title that never showed passes at once.
    return Run("xdotool search --onlyvisible --name '" + titleRegex + "' 2>/dev/null").empty();
  });
}

void XSession::Keys(const std::string &keys) const {
  std::istringstream in(keys);
  std::string key;
  while (in >> key) {
    Run("xdotool key --clearmodifiers " + key);
    // Gives the program time to act on one key before the next arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

// xwd's format: a big-endian header, the window name, a colour map, then
// ZPixmap rows; 24-bit TrueColor screens give 32 bits a pixel.
static Image ReadXwd(const std::string &data) {
  Image img;
  // The last header field read below ends at byte 80, so 100 bytes cover them all.
  if (data.size() < 100) return img;
  const auto *h = reinterpret_cast<const unsigned char *>(data.data());
  uint32_t headerSize = Be32(h), width = Be32(h + 16), height = Be32(h + 20);
  uint32_t byteOrder = Be32(h + 28), bpp = Be32(h + 44), bytesPerLine = Be32(h + 48);
  uint32_t redMask = Be32(h + 56), ncolors = Be32(h + 76);
  // The header size includes the window name, and each colour map entry takes 12 bytes, so 256
  // entries put the pixels 3072 bytes further on.
  size_t offset = size_t(headerSize) + size_t(ncolors) * 12;
  if (bpp != 32 || redMask != 0xFF0000 || data.size() < offset + size_t(bytesPerLine) * height)
    return img;  // only the usual 24-bit layout is read
  img.width = int(width);
  img.height = int(height);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are bytesPerLine apart, which may be more than 4 * width when they are padded.
    const auto *row = h + offset + size_t(y) * bytesPerLine;
    for (uint32_t x = 0; x < width; ++x) {
      const auto *p = row + 4 * x;
      // Order 0 has the least significant byte first: 33 22 11 00 and, in the other order, 00 11
      // 22 33 both give 0x112233.
      uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | p[1] << 8 | p[2] << 16 : Be32(p);
      img.pixels.push_back(v & 0xFFFFFF);
    }
  }
  return img;
}

Image XSession::Screenshot(unsigned long window) const {
  return ReadXwd(Run("xwd -silent -id " + std::to_string(window) + " 2>/dev/null"));
}

double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The program's name stands in parentheses and may itself hold spaces or a ')', so fields are
  // counted from the last one. A process that is gone leaves no text, which gives -1.
  size_t close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(s.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // The text after ") " starts with field 3, hence the count from there; 14 and 15 are the user
  // and system time in clock ticks. At 100 ticks a second, 250 ticks make 2.5 seconds.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

int PausedFrame(const XSession &x, unsigned long w, const std::string &name, int frames) {
  const std::string title = x.Run("xdotool getwindowname " + std::to_string(w));
  const std::string head = "Kavrel [" + name + "] - frame ";
  const std::string tail = " of " + std::to_string(frames) + ", paused\n";
  // The title must be longer than head and tail together, so the two cannot overlap and at least
  // one character is left for the number. The newline in tail is the one xdotool prints.
  if (title.size() <= head.size() + tail.size() || title.compare(0, head.size(), head) != 0 ||
      title.compare(title.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  const std::string number = title.substr(head.size(), title.size() - head.size() - tail.size());
  // Nine digits always fit an int, so stoi cannot throw. For the name "a" and 30 frames, "Kavrel
  // [a] - frame 12 of 30, paused" gives 12.
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(number);
}

int PauseWithSpace(const XSession &x, unsigned long w, const std::string &name, int frames) {
  int k = 0;
  for (int attempt = 0; attempt < 3 && k == 0; ++attempt) {
    x.Keys("space");
    // The lambda stores the frame in k as it polls, so the value that ended the wait is the one
    // returned, and a nonzero k also stops further presses.
    WaitUntil(2000, [&] { return (k = PausedFrame(x, w, name, frames)) != 0; });
  }
  return k;
}

bool XSession::Frame(unsigned long window, int *x, int *y, int *width, int *height) const {
  std::smatch m;
  std::string id = std::to_string(window);
  for (int depth = 0; depth < 8; depth++) {
    std::string tree = Run("xwininfo -tree -id " + id);
    std::smatch root, parent;
    if (!std::regex_search(tree, root, std::regex("Root window id: (0x[0-9a-f]+)")) ||
        !std::regex_search(tree, parent, std::regex("Parent window id: (0x[0-9a-f]+)")))
      return false;
    // Climbs one level at a time until the parent is the root window; id is then the outermost
    // window around the given one. The limit of 8 levels bounds the climb.
    if (parent[1] != root[1]) {
      id = parent[1];
      continue;
    }
    std::string info = Run("xwininfo -id " + id);
    const char *keys[] = {"Absolute upper-left X: +(-?[0-9]+)", "Absolute upper-left Y: +(-?[0-9]+)",
                          "Width: +([0-9]+)", "Height: +([0-9]+)"};
    int *out[] = {x, y, width, height};
    for (int i = 0; i < 4; i++) {
      // Values are stored as they are found, so a false from here may leave some of the four
      // already changed.
      if (!std::regex_search(info, m, std::regex(keys[i]))) return false;
      *out[i] = std::stoi(m[1]);
    }
    return true;
  }
  return false;
}

}  // namespace xtest
