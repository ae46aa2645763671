// Playback control beyond the classic program: the pause, stepping back and
// going back to the first frame, the title while paused, and the pace of the
// playback timer (KAVREL_SPEED=file: the speed in the file's header).
#include <cstdlib>
#include <cstring>

#include "app/kavrel.h"

int16_t bPaused = 0;

#define LONGEST_PERIOD 65535  // ms: a timer's period is 16-bit

// The period the file's header asks for in ms, or 0 for the classic pace. An
// FLI header gives it in 1/70 s, an FLC header in ms; in 64 bits, so that no
// speed of the 32-bit field overflows on the way to ms.
static UINT FilePeriod() {
  const char *speed = std::getenv("KAVREL_SPEED");
  if (speed == NULL || std::strcmp(speed, "file") != 0 || fh == NULL) return 0;
  int64_t ms = fh->file_header.speed;
  if (fh->file_header.type == FLI_TYPE) ms = (ms * 1000 + 35) / 70;
  if (ms <= 0) return 0;
  return ms > LONGEST_PERIOD ? LONGEST_PERIOD : (UINT)ms;
}

// The playback timer: 1 ms on the system tick, or the file's own period
// timed to the millisecond.
void StartPlayTimer(HWND hWnd) {
  UINT period = FilePeriod();
  if (period == 0) SetTimer(hWnd, PLAY_TIMER, PLAY_PERIOD, NULL);
  else SetTimerExact(hWnd, PLAY_TIMER, period, NULL);
}

// Pictures in the loop, 1 to N; a frame count of 0 still shows one.
static int32_t Pictures() {
  int32_t n = fh->file_header.frame_count;
  return n > 0 ? n : 1;
}

// The picture on show: after the ring frame it is the first again.
static int32_t Picture() { return frame > Pictures() ? 1 : frame; }

void PlayTitle(HWND hWnd) {
  char title[256];
  if (bPaused)
    wsprintf(title, "Kavrel [%s] - frame %ld of %ld, paused", BaseName(achFileName),
             Picture(), Pictures());
  else
    wsprintf(title, "Kavrel [%s]", BaseName(achFileName));
  ViewTitle(title);
  SetWindowText(hWnd, title);
}

// The first frame as a fresh open shows it: the file at its first frame, the
// surface's colour table and pixels cleared, the palette objects discarded,
// then frame 1 read.
void GoToFirstFrame(HWND hWnd) {
  BYTE *biptr = (BYTE *)GlobalLock(hDIBInfo);
  if (biptr == NULL) return;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)biptr;
  hmemset(biptr + bi->biSize, 0, (int32_t)(dwOffBits - bi->biSize + bi->biSizeImage));
  GlobalUnlock(hDIBInfo);
  DeletePalette();
  Fli_GotoFirstFrame(fh);
  frame = 0;
  ReadDIB(hWnd);
}

// The format plays only forward: the picture before is read forward from the
// first frame. Before the first comes the last.
void StepBack(HWND hWnd) {
  int32_t target = Picture() > 1 ? Picture() - 1 : Pictures();
  GoToFirstFrame(hWnd);
  while (fh != NULL && frame < target && ReadDIB(hWnd)) {
  }
}
