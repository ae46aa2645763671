// SPDX-License-Identifier: MIT
// Painting: the frame surface through a logical palette built from its
// colour table (true-colour pixels as they are), at actual size within the
// update rectangle or stretched over the client area.
#include "app/kavrel.h"

WORD wOperation = IDM_ACTUAL;

HPALETTE MAKEDIBPALETTE(const BYTE *lpInfo) {
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)lpInfo;
  WORD n = (WORD)bi->biClrUsed;
  LOGPALETTE *lpPal = (LOGPALETTE *)LocalAlloc(LMEM_FIXED, (UINT)(8 + 4 * n));
  if (lpPal == NULL) return 0;
  lpPal->palVersion = 0x300;
  lpPal->palNumEntries = n;
  const RGBQUAD *rgb = (const RGBQUAD *)(lpInfo + bi->biSize);
  for (WORD i = 0; i < n; i++) {
    lpPal->palPalEntry[i].peRed = rgb[i].rgbRed;
    lpPal->palPalEntry[i].peGreen = rgb[i].rgbGreen;
    lpPal->palPalEntry[i].peBlue = rgb[i].rgbBlue;
    lpPal->palPalEntry[i].peFlags = 0;
  }
  HPALETTE hPal = CreatePalette(lpPal);
  LocalFree(lpPal);
  return hPal;
}

HGLOBAL MAKEINDEXHEADER(const BYTE *lpInfo) {
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)lpInfo;
  HGLOBAL hHeader = GlobalAlloc(GMEM_MOVEABLE, bi->biSize + 2 * bi->biClrUsed);
  if (hHeader == 0) return 0;
  BYTE *lpHeader = (BYTE *)GlobalLock(hHeader);
  hmemcpy(lpHeader, lpInfo, sizeof(BITMAPINFOHEADER));
  WORD *index = (WORD *)(lpHeader + ((const BITMAPINFOHEADER *)lpHeader)->biSize);
  WORD n = (WORD)bi->biClrUsed;
  for (WORD i = 0; i < n; i++) index[i] = i;
  GlobalUnlock(hHeader);
  return hHeader;
}

void OrderPairs() {
  int16_t t;
  if (Xmin > Xmax) {
    t = Xmin;
    Xmin = Xmax;
    Xmax = t;
  }
  if (Ymin > Ymax) {
    t = Ymin;
    Ymin = Ymax;
    Ymax = t;
  }
}

// The box's own message loop goes on painting, and a paint that meets the
// same failure would open box over box without end: while one is up, a
// failed paint just draws nothing.
typedef struct tagPAINTERROR {
  int16_t bShowing;  // the box is up
} PAINTERROR;

static PAINTERROR PaintError = {0};

static void ShowError(HWND hWnd, LPCSTR text) {
  if (PaintError.bShowing) return;
  PaintError.bShowing = 1;
  MessageBox(hWnd, text, "Error", MB_ICONHAND);
  PaintError.bShowing = 0;
}

// The update rectangle at actual size, clamped to the animation's picture.
// A rectangle that clamps to nothing (it lies right of or below the picture,
// or the picture is empty) draws nothing.
static void PaintActual(HDC hDC, const PAINTSTRUCT *ps, const BYTE *lpBits,
                        const BITMAPINFO *lpHeader) {
  WORD width = fh->file_header.width;
  WORD height = fh->file_header.height;
  const RECT &rc = ps->rcPaint;
  Xmin = rc.left;
  Ymin = rc.top;
  Xmax = rc.right;
  Ymax = rc.bottom;
  if (rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0) {
    Xmax = (int16_t)(width - 1);
    Ymax = (int16_t)(height - 1);
  }
  if (Xmin < 0) Xmin = 0;
  if (Ymin < 0) Ymin = 0;
  if ((WORD)Xmax >= width) Xmax = (int16_t)(width - 1);
  if ((WORD)Ymax >= height) Ymax = (int16_t)(height - 1);
  int w = Xmax - Xmin + 1;
  int h = Ymax - Ymin + 1;
  if (w <= 0 || h <= 0) return;
  StretchDIBits(hDC, Xmin, Ymin, (int16_t)w, (int16_t)h, Xmin, (int16_t)(height - 1 - Ymax),
                (int16_t)w, (int16_t)h, lpBits, lpHeader, SurfaceColours(lpHeader), SRCCOPY);
}

// The animation's picture over the whole client area. The padding columns
// that round each surface row up to a multiple of 8 stay out of it, or they
// would show as a dark band at the right.
static void PaintStretched(HWND hWnd, HDC hDC, const BITMAPINFO *lpHeader, const BYTE *lpBits) {
  RECT Rectangle;
  GetClientRect(hWnd, &Rectangle);
  int16_t width = (int16_t)fh->file_header.width;
  int16_t height = (int16_t)fh->file_header.height;
  if (Rectangle.right <= 0 || Rectangle.bottom <= 0 || width <= 0 || height <= 0) return;
  StretchDIBits(hDC, 0, 0, Rectangle.right, Rectangle.bottom, 0, 0, width, height, lpBits,
                lpHeader, SurfaceColours(lpHeader), SRCCOPY);
}

// The picture in the paint mode: ViewPaint, stretched or at actual size.
static void PaintPicture(HWND hWnd, HDC hDC, const PAINTSTRUCT *ps, const BITMAPINFO *lpHeader,
                         const BYTE *lpBits) {
  if (ViewScaled(hWnd))
    ViewPaint(hWnd, hDC, ps, lpHeader, lpBits);
  else if (wOperation == IDM_STRETCH)
    PaintStretched(hWnd, hDC, lpHeader, lpBits);
  else
    PaintActual(hDC, ps, lpBits, lpHeader);
}

void PAINTDIB(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC hDC = BeginPaint(hWnd, &ps);
  BYTE *lpInfo = (BYTE *)GlobalLock(hDIBInfo);
  if (lpInfo == NULL) {
    EndPaint(hWnd, &ps);
    return;
  }
  // True-colour pixels need no palette: the surface's own header describes them.
  if (SurfaceColours((const BITMAPINFO *)lpInfo) == DIB_RGB_COLORS) {
    PaintPicture(hWnd, hDC, &ps, (const BITMAPINFO *)lpInfo, lpInfo + dwOffBits);
    GlobalUnlock(hDIBInfo);
    EndPaint(hWnd, &ps);
    return;
  }
  if (hPalette == 0) hPalette = MAKEDIBPALETTE(lpInfo);
  if (hPalette == 0) {
    ShowError(hWnd, "Can't create palette");
    GlobalUnlock(hDIBInfo);
    EndPaint(hWnd, &ps);
    return;
  }
  HPALETTE hOldPal = SelectPalette(hDC, hPalette, FALSE);
  RealizePalette(hDC);

  if (hPalHeader == 0) hPalHeader = MAKEINDEXHEADER(lpInfo);
  if (hPalHeader == 0) {
    ShowError(hWnd, "Can't create Indexed color table");
    SelectPalette(hDC, hOldPal, FALSE);
    GlobalUnlock(hDIBInfo);
    EndPaint(hWnd, &ps);
    return;
  }
  const BITMAPINFO *lpHeader = (const BITMAPINFO *)GlobalLock(hPalHeader);
  const BYTE *lpBits = lpInfo + dwOffBits;
  PaintPicture(hWnd, hDC, &ps, lpHeader, lpBits);
  SelectPalette(hDC, hOldPal, FALSE);
  GlobalUnlock(hPalHeader);
  GlobalUnlock(hDIBInfo);
  EndPaint(hWnd, &ps);
}
