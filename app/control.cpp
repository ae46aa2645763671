// SPDX-License-Identifier: MIT
// Playback control beyond the classic program: its record (the pause, the
// pace, the file playing), stepping back and going to the first or last
// frame, and the title while paused or not at 1x.
#include <cstring>

#include "app/kavrel.h"

PLAYCONTROL PlayControl = {0, IDM_CLASSICPACE, 0, ""};

// Pictures in the loop, 1 to N; a frame count of 0 still shows one.
static int32_t Pictures() {
  int32_t n = fh->file_header.frame_count;
  return n > 0 ? n : 1;
}

// The picture on show: after the ring frame it is the first again.
static int32_t Picture() { return frame > Pictures() ? 1 : frame; }

// The file's name is kept from the load (a cancelled Open empties
// achFileName). "Kavrel [name]", then the place in a list of files and what
// the list passed over, the frame while paused and the speed when not 1x:
// "Kavrel [a.fli] (2 of 3) - frame 3 of 6, paused - 1/2x". The menu follows.
void PlayTitle(HWND hWnd) {
  char title[256];
  if (achFileName[0] != '\0') std::strcpy(PlayControl.achPlaying, achFileName);
  int n = wsprintf(title, "Kavrel [%s]", BaseName(PlayControl.achPlaying));
  if (FileList.bShown && FileList.nFiles > 1)
    n += wsprintf(title + n, " (%ld of %ld)", FileList.iFile + 1, FileList.nFiles);
  n += SkippedTitle(title + n, (int)sizeof title - 48 - n);  // room for what follows
  if (PlayControl.bPaused)
    n += wsprintf(title + n, " - frame %ld of %ld, paused", Picture(), Pictures());
  if (PlayControl.nSpeed > 0) wsprintf(title + n, " - %dx", 1 << PlayControl.nSpeed);
  if (PlayControl.nSpeed < 0) wsprintf(title + n, " - 1/%dx", 1 << -PlayControl.nSpeed);
  ViewTitle(title);
  SetWindowText(hWnd, title);
  PlayMenu(hWnd);
}

// The first frame as a fresh open shows it: the file at its first frame, the
// surface's colour table and pixels cleared, the palette objects discarded,
// then frame 1 read.
void GoToFirstFrame(HWND hWnd) {
  BYTE *biptr = (BYTE *)GlobalLock(hDIBInfo);
  if (biptr == NULL) return;
  SurfaceClear(biptr);
  GlobalUnlock(hDIBInfo);
  DeletePalette();
  Fli_GotoFirstFrame(fh);
  frame = 0;
  ReadDIB(hWnd);
  FramePlayTimer(hWnd);  // while playing, frame 1's own period
}

// The format plays only forward: a picture is read forward from the first
// frame.
static void GoToPicture(HWND hWnd, int32_t target) {
  GoToFirstFrame(hWnd);
  while (fh != NULL && frame < target && ReadDIB(hWnd)) {
  }
  FramePlayTimer(hWnd);
}

// Before the first comes the last.
void StepBack(HWND hWnd) { GoToPicture(hWnd, Picture() > 1 ? Picture() - 1 : Pictures()); }

void GoToLastFrame(HWND hWnd) { GoToPicture(hWnd, Pictures()); }
