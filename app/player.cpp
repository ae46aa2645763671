// SPDX-License-Identifier: MIT
// The player: loads the file named in achFileName, reads one frame a tick
// into the frame surface, loops from the second frame, and releases it all.
#include <cstring>

#include "app/kavrel.h"

Fli_fptr fh = NULL;
int16_t bDIBLoaded = 0;
HGLOBAL hDIBInfo = 0;
DWORD dwOffBits = 0;
// Frames read since the open or the last return to the second frame. Kept in
// 32 bits: a 16-bit counter never exceeds a frame_count of 65535, and such a
// file would never loop.
int32_t frame = 0;
HPALETTE hPalette = 0;
HGLOBAL hPalHeader = 0;
char achFileName[FILE_NAME_SIZE] = "";
char str[255] = "";
int16_t bNameTooLong = 0;

// The window without a file: its first title, and the background painted
// over whatever picture it showed.
static void ShowNoFile(HWND hWnd) {
  SetWindowText(hWnd, "Kavrel");
  InvalidateRect(hWnd, NULL, TRUE);
}

static int16_t OpenFailed(HWND hWnd) {
  ShowNoFile(hWnd);
  wsprintf(str, "Can't open file '%ls'", achFileName);
  MessageBox(hWnd, str, "Error", MB_ICONHAND);
  return 0;
}

// A frame that cannot be read (the file's disk went away) ends playback: the
// player gives everything up before the message, so no tick reads again
// behind it, and the window goes on without a file.
static int16_t ReadFailed(HWND hWnd) {
  CleanUp(hWnd);
  ShowNoFile(hWnd);
  MessageBox(hWnd, "Can't read frame", "Error", MB_ICONHAND);
  return 0;
}

// Opens achFileName and builds the zero-filled surface of its depth with its header.
// A surface that cannot be had is a file that cannot be opened: nothing
// stays open.
static int16_t OpenAnimation(HWND hWnd) {
  fh = bNameTooLong ? NULL : Fli_open(achFileName);
  if (fh == NULL) return OpenFailed(hWnd);
  frame = 0;

  const Fli_head *head = &fh->file_header;
  // A picture whose row or fitted window passes the coordinates gets no surface.
  hDIBInfo = WindowFitsPicture(head) ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SurfaceSize(head)) : 0;
  BYTE *bi = hDIBInfo ? (BYTE *)GlobalLock(hDIBInfo) : NULL;
  if (bi == NULL) {
    if (hDIBInfo) GlobalFree(hDIBInfo);
    hDIBInfo = 0;
    Fli_close(fh);
    fh = NULL;
    return OpenFailed(hWnd);
  }
  Fli_surface_header(bi, head->width, head->height, SurfaceDepth(head));
  dwOffBits = FLI_SURFACE_PIXELS_AT;
  GlobalUnlock(hDIBInfo);
  return 1;
}

int16_t ReadDIB(HWND hWnd) {
  if (fh == NULL && !OpenAnimation(hWnd)) return 0;

  BYTE *biptr = (BYTE *)GlobalLock(hDIBInfo);
  if (biptr == NULL) return 0;
  if (frame > (int32_t)fh->file_header.frame_count) {
    Fli_GotoSecondFrame(fh);
    frame = 1;
  }
  SoundMark();
  int16_t changed = Fli_read_next_frame(fh, biptr);
  GlobalUnlock(hDIBInfo);
  if (changed < 0) return ReadFailed(hWnd);
  if (changed) DeletePalette();
  frame++;
  return 1;
}

// The part of a path after its last '/' or '\'.
LPCSTR BaseName(LPCSTR path) {
  LPCSTR base = path;
  for (LPCSTR p = path; *p; p++)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

int16_t InitDIB(HWND hWnd) {
  if (bDIBLoaded) CleanUp(hWnd);
  if (!ReadDIB(hWnd)) return 0;
  bDIBLoaded = 1;

  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(hDIBInfo);
  MyAdjustWindowSize(hWnd, (WORD)bi->biWidth, (WORD)bi->biHeight);
  GlobalUnlock(hDIBInfo);

  PlayTitle(hWnd);
  StartPlayTimer(hWnd);
  return 1;
}

void CleanUp(HWND hWnd) {
  if (bDIBLoaded) KillTimer(hWnd, PLAY_TIMER);
  SoundClose();
  if (fh != NULL) {
    Fli_close(fh);
    fh = NULL;
  }
  bDIBLoaded = 0;
  PlayControl.bPaused = 0;
  DeletePalette();
  if (hDIBInfo != 0) {
    GlobalFree(hDIBInfo);
    hDIBInfo = 0;
  }
}

void DeletePalette() {
  if (hPalette != 0) {
    DeleteObject(hPalette);
    hPalette = 0;
  }
  if (hPalHeader != 0) {
    GlobalFree(hPalHeader);
    hPalHeader = 0;
  }
}

void MyAdjustWindowSize(HWND hWnd, WORD Width, WORD Height) {
  if (ViewFitWindow(hWnd, Width, Height)) return;
  RECT Rectangle = {0, 0, (int16_t)Width, (int16_t)Height};
  AdjustWindowRect(&Rectangle, WS_OVERLAPPEDWINDOW, TRUE);
  SetWindowPos(hWnd, 0, 0, 0, (int16_t)(Rectangle.right - Rectangle.left),
               (int16_t)(Rectangle.bottom - Rectangle.top + 1), SWP_NOMOVE | SWP_NOZORDER);
}
