// SPDX-License-Identifier: MIT
// The main window procedure: loading at creation, the frame advance on each
// tick, painting, the size and activation handling, palette changes.
#include "app/kavrel.h"

int16_t AboutBoxOpen = 0;
// 1 while the playback timer has been killed on deactivation and is to be
// started again at the next activation. The Play menu's commands ask for it.
static int16_t TimerStopped = 0;

int16_t PlayTimerStopped() { return TimerStopped; }

// The command line's file, or list of files, plays from the start.
static void Created(HWND hWnd) {
  ViewLoadSettings();
  DragAcceptFiles(hWnd, TRUE);
  RecentMenu(hWnd);
  if (achFileName[0] != '\0') {
    OutputDebugString(achFileName);
    StartCommandLine(hWnd);
  }
}

// Advances one frame and asks for the repaint of what it changed: at actual
// size the dirty rectangle with one more column on the left and one more row
// on top, stretched the whole client area. A frame that changed the palette
// (ReadDIB then discarded the palette objects) repaints the whole client area
// in both modes: the client pixels hold colours, not palette indices, so the
// pixels outside the dirty rectangle would otherwise keep the old colours.
static void AdvanceFrame(HWND hWnd) {
  if (SoundPlaying() && !SoundDue()) return;  // the sound before the next picture still plays
  ReadDIB(hWnd);
  FramePlayTimer(hWnd);  // the period of the frame now on show
  if (wOperation == IDM_STRETCH || hPalette == 0) {
    InvalidateRect(hWnd, NULL, FALSE);
    return;
  }
  OrderPairs();
  RECT rc = {(int16_t)(Xmin - 1), (int16_t)(Ymin - 1), (int16_t)(Xmax + 1), (int16_t)(Ymax + 1)};
  if (ViewScaled(hWnd)) ViewMapRect(hWnd, &rc);
  InvalidateRect(hWnd, &rc, FALSE);
}

// A key does what its menu command does (see KeyCommand); the command
// comes as WM_COMMAND, as a menu choice would.
static void KeyDown(HWND hWnd, WPARAM key) {
  WORD id = KeyCommand(hWnd, key);
  if (id != 0) SendMessage(hWnd, WM_COMMAND, id, 0);
}

static void SizeChanged(HWND hWnd, WPARAM sizeType) {
  if (!bDIBLoaded) {
    InvalidateRect(hWnd, NULL, FALSE);  // the empty window's line, centred again
    return;
  }
  if (wOperation == IDM_STRETCH) {
    InvalidateRect(hWnd, NULL, FALSE);
    return;
  }
  if (sizeType == SIZE_MINIMIZED) return;
  MyAdjustWindowSize(hWnd, fh->file_header.width, fh->file_header.height);
}

static void Activated(HWND hWnd, WPARAM state, LPARAM lParam) {
  if (state == WA_INACTIVE) {
    WORD WindowMinimized = HIWORD(lParam);
    if (bDIBLoaded && (WindowMinimized || AboutBoxOpen)) {
      KillTimer(hWnd, PLAY_TIMER);
      SoundStop();
      TimerStopped = 1;
    }
  } else if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
    if (TimerStopped) {
      if (!PlayControl.bPaused) StartPlayTimer(hWnd);
      AboutBoxOpen = 0;
      TimerStopped = 0;
    }
  }
}

// Without a file, the empty window's line of help.
static void Paint(HWND hWnd) {
  if (bDIBLoaded) PAINTDIB(hWnd);
  else ViewPaintEmpty(hWnd);
}

static void MenuEntered(HWND hWnd, HMENU hMenu) {
  CheckMenuItem(hMenu, wOperation, MF_BYCOMMAND | MF_CHECKED);
  ViewInitMenu(hMenu);
  PlayMenu(hWnd);
}

LRESULT MAINWNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      Created(hWnd);
      return 0;
    case WM_DESTROY:
      CleanUp(hWnd);
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      SizeChanged(hWnd, wParam);
      return 0;
    case WM_ACTIVATE:
      Activated(hWnd, wParam, lParam);
      return 0;
    case WM_PAINT:
      Paint(hWnd);
      return 0;
    case WM_TIMER:
      AdvanceFrame(hWnd);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hWnd, wParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      ViewDoubleClick(hWnd, lParam);
      return 0;
    case WM_COMMAND:
      return PROCESSMENUCMD(hWnd, message, wParam, lParam);
    case WM_INITMENU:
      MenuEntered(hWnd, (HMENU)wParam);
      return 0;
    case WM_DROPFILES:
      FilesDropped(hWnd, (HDROP)wParam);
      return 0;
    case WM_PALETTECHANGED:
      if ((HWND)wParam != hWnd && bDIBLoaded) InvalidateRect(hWnd, NULL, FALSE);
      return 0;
  }
  return DefWindowProc(hWnd, message, wParam, lParam);
}
