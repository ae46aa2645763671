// SPDX-License-Identifier: MIT
// Where the picture goes in the client area: its size at each size mode and
// aspect switch, its place, and the client pixels that show a part of it.
#include "flic/decode/aspect.h"
#include "app/view.h"

int32_t Zoom() { return wOperation == IDM_TRIPLE ? 3 : wOperation == IDM_DOUBLE ? 2 : 1; }

BOOL ActualLike() { return wOperation != IDM_STRETCH; }

void ShownSize(WORD Width, WORD Height, int32_t *w, int32_t *h) {
  uint16_t across = 1, down = 1;
  if (View.bCorrectAspect && fh != NULL) Fli_PixelAspect(&fh->file_header, &across, &down);
  Fli_AspectSize(Width, Height, across, down, MAX_PICTURE_SIDE, w, h);
}

void FitInside(int32_t sw, int32_t sh, int32_t cw, int32_t ch, int32_t *w, int32_t *h) {
  if (sw <= 0 || sh <= 0) sw = sh = 1;
  if ((int64_t)cw * sh <= (int64_t)ch * sw) {
    *w = cw;
    *h = (int32_t)(((int64_t)sh * cw * 2 + sw) / (2 * (int64_t)sw));
  } else {
    *h = ch;
    *w = (int32_t)(((int64_t)sw * ch * 2 + sh) / (2 * (int64_t)sh));
  }
  if (*w < 1) *w = 1;
  if (*h < 1) *h = 1;
}

BOOL ViewScaled(HWND hWnd) {
  if (fh == NULL) return FALSE;
  if (IsWindowFullScreen(hWnd)) return TRUE;
  if (wOperation == IDM_STRETCH) return View.bKeepAspect;
  if (Zoom() > 1 || View.nFitPercent != 0) return TRUE;
  int32_t w, h;
  ShownSize(fh->file_header.width, fh->file_header.height, &w, &h);
  return w != fh->file_header.width || h != fh->file_header.height;
}

void PictureRect(HWND hWnd, RECT *d) {
  RECT rc;
  GetClientRect(hWnd, &rc);
  int32_t sw, sh, w, h;
  ShownSize(fh->file_header.width, fh->file_header.height, &sw, &sh);
  if (ActualLike() && !IsWindowFullScreen(hWnd)) {
    // At its size, or, made smaller to fit the screen, over the client area
    // that was fitted to its shape.
    w = View.nFitPercent == 0 ? sw * Zoom() : rc.right;
    h = View.nFitPercent == 0 ? sh * Zoom() : rc.bottom;
    d->left = d->top = 0;
  } else {
    FitInside(sw, sh, rc.right, rc.bottom, &w, &h);
    d->left = (int16_t)((rc.right - w) / 2);
    d->top = (int16_t)((rc.bottom - h) / 2);
  }
  d->right = (int16_t)(d->left + w);
  d->bottom = (int16_t)(d->top + h);
}

// The client columns (or rows) that show picture columns [a, b) of n spread
// over [d0, d1): the first client column showing a picture column from a on.
static int16_t MapEdge(int32_t a, int32_t n, int16_t d0, int16_t d1) {
  if (a < 0) a = 0;
  if (a > n) a = n;
  int64_t span = d1 - d0;
  return (int16_t)(d0 + (n > 0 ? ((int64_t)a * span + n - 1) / n : 0));
}

void ViewMapRect(HWND hWnd, RECT *rc) {
  RECT d;
  PictureRect(hWnd, &d);
  int32_t w = fh->file_header.width, h = fh->file_header.height;
  *rc = RECT{MapEdge(rc->left, w, d.left, d.right), MapEdge(rc->top, h, d.top, d.bottom),
             MapEdge(rc->right, w, d.left, d.right), MapEdge(rc->bottom, h, d.top, d.bottom)};
}
