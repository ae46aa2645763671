// SPDX-License-Identifier: MIT
// The layer's seams for tests and measurements: read-only views of its state,
// counts of what it did, and faults it can be made to meet. The program never
// includes this header; the host files that implement these do, and the
// headless backend, which hands the views on to tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/base/types.h"

namespace host {

// Number of live global blocks: lets tests see that nothing leaks.
unsigned GlobalBlocksInUse();
// Makes the next n GlobalAlloc calls fail (n = 0 ends it).
void FailNextGlobalAllocs(unsigned n);
// Sets the path that GetModuleFileName reports instead of the running
// program file (empty: the running program file again).
void SetModuleFileName(const std::string &path);

// Number of DOS function 3Fh calls made so far: lets tests count DOS reads.
unsigned long DosReadCalls();
// Number of reads made on host descriptors so far (read-ahead included).
unsigned long HostReadCalls();
// After the next `after` DosRead calls, every DosRead fails with the error
// code `code` (nothing is read); code 0 ends it.
void FailDosReads(unsigned long after, uint16_t code);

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
