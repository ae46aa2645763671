// Read-only views of the layer's state, for the headless backend and tests.
#pragma once
#include <vector>

#include "types.h"

namespace host {

struct LiveTimer {
  HWND hwnd;
  UINT id;
  UINT elapse;
};

// Timers alive, in the order they were set.
std::vector<LiveTimer> LiveTimers();
// The active window, or 0.
HWND ActiveWindow();
// Whether a window is enabled (0 for no such window).
BOOL IsWindowEnabled(HWND hwnd);

}  // namespace host
