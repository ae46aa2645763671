// SPDX-License-Identifier: MIT
// Painting the view: the picture scaled into its place, the background
// around it (black while fullscreen or keeping the shape, as video players
// show it), and the empty window's line of help.
#include <cstring>

#include "app/view.h"

static const char szEmptyLine[] = "Drop an FLI or FLC file here, or use File > Open";

// The background around the picture, drawn when the picture's place or the
// client size changed since it was last drawn whole.
static void PaintBackground(HWND hWnd, HDC hDC, const PAINTSTRUCT *ps, const RECT &d) {
  RECT rc;
  GetClientRect(hWnd, &rc);
  const BOOL letterbox = IsWindowFullScreen(hWnd) || (wOperation == IDM_STRETCH && View.bKeepAspect);
  HBRUSH brush = letterbox ? (HBRUSH)GetStockObject(BLACK_BRUSH) : (HBRUSH)(COLOR_WINDOW + 1);
  if (brush == View.hLastBrush && !View.bBackgroundLost &&
      std::memcmp(&d, &View.rcLastPicture, sizeof d) == 0 &&
      std::memcmp(&rc, &View.rcLastClient, sizeof rc) == 0)
    return;
  RECT bands[4] = {{0, 0, rc.right, d.top}, {0, d.bottom, rc.right, rc.bottom},
                   {0, d.top, d.left, d.bottom}, {d.right, d.top, rc.right, d.bottom}};
  for (const RECT &b : bands) FillRect(hDC, &b, brush);
  const RECT &p = ps->rcPaint;
  if (p.left > 0 || p.top > 0 || p.right < rc.right || p.bottom < rc.bottom) {
    InvalidateRect(hWnd, NULL, FALSE);  // the rest at the next paint
    return;
  }
  View.rcLastPicture = d;
  View.rcLastClient = rc;
  View.hLastBrush = brush;
  View.bBackgroundLost = 0;
}

void ViewPaint(HWND hWnd, HDC hDC, const PAINTSTRUCT *ps, const BITMAPINFO *lpHeader,
               const BYTE *lpBits) {
  RECT d;
  PictureRect(hWnd, &d);
  PaintBackground(hWnd, hDC, ps, d);
  int16_t width = (int16_t)fh->file_header.width;
  int16_t height = (int16_t)fh->file_header.height;
  if (width <= 0 || height <= 0 || d.right <= d.left || d.bottom <= d.top) return;
  StretchDIBits(hDC, d.left, d.top, (int16_t)(d.right - d.left), (int16_t)(d.bottom - d.top), 0, 0,
                width, height, lpBits, lpHeader, SurfaceColours(lpHeader), SRCCOPY);
}

void ViewPaintEmpty(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC hDC = BeginPaint(hWnd, &ps);
  RECT rc;
  GetClientRect(hWnd, &rc);
  FillRect(hDC, &ps.rcPaint, (HBRUSH)(COLOR_WINDOW + 1));
  DrawText(hDC, szEmptyLine, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EndPaint(hWnd, &ps);
  View.bBackgroundLost = 1;
}
