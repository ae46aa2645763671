// SPDX-License-Identifier: MIT
// The Size menu's view items: Keep aspect, Correct aspect and Fullscreen
// (also a double-click on the picture), their check marks, and Double and
// Triple greyed where the screen shows the picture no larger.
#include "app/view.h"

static void ToggleFullScreen(HWND hWnd) {
  SetWindowFullScreen(hWnd, !IsWindowFullScreen(hWnd));
  View.bBackgroundLost = 1;
  InvalidateRect(hWnd, NULL, FALSE);
  CheckMenuItem(GetMenu(hWnd), IDM_FULLSCREEN,
                (UINT)(MF_BYCOMMAND | (IsWindowFullScreen(hWnd) ? MF_CHECKED : MF_UNCHECKED)));
}

void ViewDoubleClick(HWND hWnd, LPARAM lParam) {
  if (!bDIBLoaded) return;
  RECT d;
  PictureRect(hWnd, &d);
  int16_t x = (int16_t)LOWORD(lParam), y = (int16_t)HIWORD(lParam);
  if (x >= d.left && x < d.right && y >= d.top && y < d.bottom) ToggleFullScreen(hWnd);
}

void ViewInitMenu(HMENU hMenu) {
  CheckMenuItem(hMenu, IDM_KEEPASPECT,
                (UINT)(MF_BYCOMMAND | (View.bKeepAspect ? MF_CHECKED : MF_UNCHECKED)));
  CheckMenuItem(hMenu, IDM_CORRECTASPECT,
                (UINT)(MF_BYCOMMAND | (View.bCorrectAspect ? MF_CHECKED : MF_UNCHECKED)));
  EnableMenuItem(hMenu, IDM_DOUBLE, (UINT)(MF_BYCOMMAND | (ViewZoomShowsMore(2) ? MF_ENABLED : MF_GRAYED)));
  EnableMenuItem(hMenu, IDM_TRIPLE, (UINT)(MF_BYCOMMAND | (ViewZoomShowsMore(3) ? MF_ENABLED : MF_GRAYED)));
}

void ViewCommand(HWND hWnd, WORD id) {
  switch (id) {
    case IDM_KEEPASPECT:
      View.bKeepAspect = !View.bKeepAspect;
      ViewSaveSettings();
      ViewInitMenu(GetMenu(hWnd));
      View.bBackgroundLost = 1;
      InvalidateRect(hWnd, NULL, FALSE);
      break;
    case IDM_CORRECTASPECT:
      View.bCorrectAspect = !View.bCorrectAspect;
      ViewSaveSettings();
      ViewInitMenu(GetMenu(hWnd));
      ViewRefit(hWnd);
      break;
    case IDM_FULLSCREEN:
      ToggleFullScreen(hWnd);
      break;
  }
}
