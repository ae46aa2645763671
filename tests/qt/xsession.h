// SPDX-License-Identifier: MIT
// A private X display for tests of the real window: Xvfb on a free display
// with the openbox window manager (for focus, close and minimize), xdotool
// for input and xwd for screenshots.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xtest {

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top-down
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  Image Crop(int x, int y, int w, int h) const;
};

class XSession {
 public:
  // Starts Xvfb and the window manager; ok() is false when either failed.
  XSession();
  ~XSession();
  bool ok() const { return ok_; }
  const std::string &display() const { return display_; }
  // The programs' own XDG_CONFIG_HOME, empty at the start and removed at
  // the end: no test sees the user's settings or leaves its own behind.
  const std::string &config() const { return config_; }

  // Starts a program on the display, its output in the test log.
  pid_t Spawn(const std::vector<std::string> &argv) const;
  // Waits up to timeoutMs for pid to end: its exit status, or -1 (still
  // running: it is killed then) or -2 (ended by a signal).
  static int Wait(pid_t pid, int timeoutMs);
  // Runs a shell command on the display and returns what it printed.
  std::string Run(const std::string &command) const;

  // The visible top-level window whose title matches the regular
  // expression, waiting up to timeoutMs; 0 when none came.
  unsigned long FindWindow(const std::string &titleRegex, int timeoutMs = 10000) const;
  bool WindowGone(const std::string &titleRegex, int timeoutMs = 5000) const;
  // Raises and focuses the window, waiting until it has the focus.
  void Activate(unsigned long window) const;
  // Starts argv (its pid in *pid) and activates its window once one whose
  // title matches titleRegex shows: the window, or 0 when none came.
  unsigned long Open(const std::vector<std::string> &argv, const std::string &titleRegex, pid_t *pid) const;
  void Keys(const std::string &keys) const;  // xdotool key names, e.g. "alt+s s"
  Image Screenshot(unsigned long window) const;  // the window without its frame
  // The window manager's frame around window (its ancestor just below the
  // root window, as xwininfo tells it) on the screen; false when not found.
  bool Frame(unsigned long window, int *x, int *y, int *width, int *height) const;

 private:
  bool ok_ = false;
  std::string display_;
  std::string config_;
  pid_t xvfb_ = 0, wm_ = 0;
};

// Polls f every 50 ms until it is true or timeoutMs has passed.
bool WaitUntil(int timeoutMs, const std::function<bool()> &f);

// CPU time (user + system) that pid has used, in seconds.
double CpuSeconds(pid_t pid);

// The frame number K in window w's title "Kavrel [NAME] - frame K of
// FRAMES, paused"; 0 when the title does not read so.
int PausedFrame(const XSession &x, unsigned long w, const std::string &name, int frames);

// Presses Space until the title says paused (a loaded machine may drop a
// key: up to three presses) and returns the paused frame, 0 if it never is.
int PauseWithSpace(const XSession &x, unsigned long w, const std::string &name, int frames);

}  // namespace xtest
