// SPDX-License-Identifier: MIT
// Beyond the classic API: the screen's work area, window rectangles and full
// screen.
#include <algorithm>

#include "state.h"

using namespace host::detail;

void GetWindowRect(HWND hWnd, RECT *lpRect) {
  if (lpRect == nullptr) return;
  *lpRect = RECT{0, 0, 0, 0};
  // The right and bottom edges are exclusive: a 400 x 300 window at 40, 40 gives 40, 40, 440, 340.
  // Without a window the rectangle stays all zeros.
  if (Window *w = WindowOf(hWnd))
    *lpRect = RECT{w->x, w->y, int16_t(w->x + w->outerWidth), int16_t(w->y + w->outerHeight)};
}

void GetWorkArea(RECT *lpRect) {
  if (lpRect != nullptr) *lpRect = TheBackend().WorkArea();
}

BOOL IsWindowFullScreen(HWND hWnd) {
  Window *w = WindowOf(hWnd);
  return w != nullptr && w->fullScreen;
}

// Returns FALSE when nothing is done: for an owned or minimized window, or one already in the
// state asked for.
BOOL SetWindowFullScreen(HWND hWnd, BOOL bFull) {
  Window *w = WindowOf(hWnd);
  if (w == nullptr || w->owner != 0 || w->minimized || bool(bFull) == w->fullScreen) return FALSE;
  RECT to = TheBackend().ScreenArea();
  if (bFull) {
    // Saved before x, y and the outer size are overwritten below; leaving full screen reads it
    // back.
    w->normal = RECT{w->x, w->y, int16_t(w->x + w->outerWidth), int16_t(w->y + w->outerHeight)};
  } else {
    to = w->normal;
  }
  // Must be set before ClientFromOuter, which takes frame and top as 0 while the flag holds.
  w->fullScreen = bFull;
  TheBackend().FullScreenChanged(hWnd, bFull);
  w->x = to.left, w->y = to.top;
  TheBackend().WindowMoved(hWnd, w->x, w->y);
  w->outerWidth = int16_t(std::max(0, to.right - to.left));
  w->outerHeight = int16_t(std::max(0, to.bottom - to.top));
  int16_t oldW = w->clientWidth, oldH = w->clientHeight;
  ClientFromOuter(w);
  int16_t cw = w->clientWidth, ch = w->clientHeight;
  // SetClientSize has to find the old size here, as it still describes the pixel buffer and shows
  // whether anything changed.
  w->clientWidth = oldW, w->clientHeight = oldH;
  SetClientSize(hWnd, cw, ch, bFull ? SIZE_MAXIMIZED : SIZE_RESTORED, false);
  return TRUE;
}
