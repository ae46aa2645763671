// Read-only views of the layer's state, for the headless backend and tests.
#pragma once
#include <vector>

#include "host/base/types.h"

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
// For measurements: whether StretchDIBits skips rows drawn before from the
// same source bytes and colours (the default) or draws every row each time.
void KeepDrawnRows(bool keep);

// The objects alive in the layer and the kernel, by kind: in a long session
// none of these may grow.
struct LiveObjects {
  unsigned windows;        // windows and dialog boxes
  unsigned menus;
  unsigned dcs;
  unsigned palettes;       // made by CreatePalette and not yet deleted
  unsigned timers;
  unsigned modals;         // message boxes, dialogs and file dialogs open
  unsigned globalBlocks;
  bool operator==(const LiveObjects &) const = default;
};
LiveObjects CountLiveObjects();

}  // namespace host
