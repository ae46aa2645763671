// SPDX-License-Identifier: MIT
// The window fitted to the picture beyond the classic fit: Double and Triple
// size, Correct aspect, a picture larger than the screen scaled down to fit
// it (the title then shows the scale), the window kept on the screen.
#include "app/view.h"

// The client size the window is fitted to for a Width x Height picture at
// zoom, and the scale when the screen's work area made it smaller.
static void FittedSize(WORD Width, WORD Height, int32_t zoom, int32_t *cw, int32_t *ch,
                       int32_t *percent) {
  int32_t sw, sh, dw, dh;
  ShownSize(Width, Height, &sw, &sh);
  int32_t zw = sw * zoom, zh = sh * zoom;
  RECT work;
  GetWorkArea(&work);
  FrameSize(&dw, &dh);
  int32_t maxW = work.right - work.left - dw, maxH = work.bottom - work.top - dh;
  if (maxW < 1) maxW = 1;
  if (maxH < 1) maxH = 1;
  *percent = 0;
  *cw = zw;
  *ch = zh;
  if (zw <= maxW && zh <= maxH) return;
  FitInside(zw, zh, maxW, maxH, cw, ch);
  *percent = sw > 0 ? (int32_t)(((int64_t)*cw * 200 + sw) / (2 * (int64_t)sw)) : 100;
  if (*percent < 1) *percent = 1;
}

// Moves the window so that it lies inside the work area where it can.
static void KeepOnScreen(HWND hWnd) {
  RECT work, rc;
  GetWorkArea(&work);
  GetWindowRect(hWnd, &rc);
  int32_t x = rc.left, y = rc.top;
  if (rc.right > work.right) x = work.right - (rc.right - rc.left);
  if (rc.bottom > work.bottom) y = work.bottom - (rc.bottom - rc.top);
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  if (x != rc.left || y != rc.top)
    SetWindowPos(hWnd, 0, (int16_t)x, (int16_t)y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The scale the title shows, retitled when it changes.
static void SetFitPercent(HWND hWnd, int32_t percent) {
  int32_t before = View.nFitPercent;
  View.nFitPercent = percent;
  if (bDIBLoaded && before != percent) PlayTitle(hWnd);
}

BOOL ViewFitWindow(HWND hWnd, WORD Width, WORD Height) {
  if (IsWindowFullScreen(hWnd)) {  // fitted again when fullscreen ends
    SetFitPercent(hWnd, 0);
    InvalidateRect(hWnd, NULL, FALSE);
    return TRUE;
  }
  int32_t cw, ch, percent;
  FittedSize(Width, Height, Zoom(), &cw, &ch, &percent);
  SetFitPercent(hWnd, percent);
  if (cw == Width && ch == Height && percent == 0) return FALSE;
  int32_t dw, dh;
  FrameSize(&dw, &dh);
  SetWindowPos(hWnd, 0, 0, 0, (int16_t)(cw + dw), (int16_t)(ch + dh), SWP_NOMOVE | SWP_NOZORDER);
  KeepOnScreen(hWnd);
  return TRUE;
}

void ViewTitle(LPSTR title) {
  if (View.nFitPercent == 0 || !ActualLike()) return;
  char scale[16];
  wsprintf(scale, " - %ld%%", View.nFitPercent);
  int n = 0;
  while (title[n]) n++;
  for (int i = 0; scale[i] && n < 254; i++) title[n++] = scale[i];
  title[n] = '\0';
}

// A zoom, or a window made smaller to fit the screen: a switch of the size
// mode fits the window again.
BOOL ViewFittedOtherwise() { return Zoom() > 1 || View.nFitPercent != 0; }

void ViewRefit(HWND hWnd) {
  if (bDIBLoaded && ActualLike())
    MyAdjustWindowSize(hWnd, fh->file_header.width, fh->file_header.height);
  View.bBackgroundLost = 1;
  InvalidateRect(hWnd, NULL, FALSE);
  if (bDIBLoaded) PlayTitle(hWnd);
}

BOOL ViewZoomShowsMore(int32_t zoom) {
  if (fh == NULL) return TRUE;
  int32_t w, h, below, unused, percent;
  FittedSize(fh->file_header.width, fh->file_header.height, zoom, &w, &h, &percent);
  FittedSize(fh->file_header.width, fh->file_header.height, zoom - 1, &below, &unused, &percent);
  return w > below;
}
