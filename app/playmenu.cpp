// SPDX-License-Identifier: MIT
// The Play menu: pause, frame steps, the pace and its speed, and its check
// marks and greyed items. The pace and the speed are remembered;
// KAVREL_SPEED chooses the pace for one run.
#include <cstdlib>
#include <cstring>

#include "app/kavrel.h"

static const char szPlay[] = "Play";

// KAVREL_SPEED=file plays at the file's own speed, any other value at the
// classic pace, both at 1x; unset, the settings of the last run hold.
void LoadPlaySettings() {
  SoundLoadSettings();
  const char *speed = std::getenv("KAVREL_SPEED");
  if (speed != NULL) {
    PlayControl.wPace = std::strcmp(speed, "file") == 0 ? IDM_FILEPACE : IDM_CLASSICPACE;
    PlayControl.nSpeed = 0;
    return;
  }
  char pace[16];
  GetProfileString(szPlay, "Pace", "classic", pace, sizeof pace);
  PlayControl.wPace = std::strcmp(pace, "file") == 0 ? IDM_FILEPACE : IDM_CLASSICPACE;
  PlayControl.nSpeed = GetProfileInt(szPlay, "Speed", 0);
  if (PlayControl.nSpeed < SLOWEST || PlayControl.nSpeed > FASTEST) PlayControl.nSpeed = 0;
}

static void SavePlaySettings() {
  char speed[8];
  wsprintf(speed, "%d", PlayControl.nSpeed);
  WriteProfileString(szPlay, "Pace", PlayControl.wPace == IDM_FILEPACE ? "file" : "classic");
  WriteProfileString(szPlay, "Speed", speed);
}

// Playing on leaves a timer stopped for minimize or the About box to the
// next activation.
static void Pause(HWND hWnd) {
  PlayControl.bPaused = !PlayControl.bPaused;
  if (PlayControl.bPaused) {
    KillTimer(hWnd, PLAY_TIMER);
    SoundStop();
  }
  else if (!PlayTimerStopped()) StartPlayTimer(hWnd);
}

// A new pace or speed takes effect at once, and is remembered.
static void SetPace(HWND hWnd, WORD pace, int16_t speed) {
  if (speed < SLOWEST || speed > FASTEST) return;
  PlayControl.wPace = pace;
  PlayControl.nSpeed = speed;
  SavePlaySettings();
  if (bDIBLoaded && !PlayControl.bPaused && !PlayTimerStopped()) StartPlayTimer(hWnd);
  PlayMenu(hWnd);
}

// The frame commands need a file, and Next and Previous a pause.
void FrameCommand(HWND hWnd, WORD id) {
  if (!bDIBLoaded) return;
  switch (id) {
    case IDM_PAUSE: Pause(hWnd); break;
    case IDM_NEXTFRAME:
      if (!PlayControl.bPaused) return;
      SendMessage(hWnd, WM_TIMER, PLAY_TIMER, 0);  // as a tick would
      break;
    case IDM_PREVFRAME:
      if (!PlayControl.bPaused) return;
      StepBack(hWnd);
      InvalidateRect(hWnd, NULL, FALSE);
      break;
    case IDM_FIRSTFRAME:
      GoToFirstFrame(hWnd);
      InvalidateRect(hWnd, NULL, FALSE);
      break;
    case IDM_LASTFRAME:
      GoToLastFrame(hWnd);
      InvalidateRect(hWnd, NULL, FALSE);
      break;
  }
  // The sound starts again at the picture a seek while playing went to.
  if (id >= IDM_PREVFRAME && SoundPlaying()) SoundFollow();
  if (bDIBLoaded) PlayTitle(hWnd);
}

// The two paces, and Slower and Faster, which the title names.
void PaceCommand(HWND hWnd, WORD id) {
  if (id == IDM_CLASSICPACE || id == IDM_FILEPACE) {
    SetPace(hWnd, id, PlayControl.nSpeed);
    return;
  }
  // Without a file the title could not show the new speed: they do nothing.
  if (!bDIBLoaded) return;
  int16_t speed = PlayControl.nSpeed;
  SetPace(hWnd, PlayControl.wPace, (int16_t)(id == IDM_FASTER ? speed + 1 : speed - 1));
  PlayTitle(hWnd);
}

static void Grey(HMENU hMenu, UINT id, BOOL grey) {
  EnableMenuItem(hMenu, id, (UINT)(MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED)));
}

static void Check(HMENU hMenu, UINT id, BOOL check) {
  CheckMenuItem(hMenu, id, (UINT)(MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED)));
}

void PlayMenu(HWND hWnd) {
  HMENU hMenu = GetMenu(hWnd);
  Check(hMenu, IDM_PAUSE, bDIBLoaded && PlayControl.bPaused);
  Check(hMenu, IDM_CLASSICPACE, PlayControl.wPace == IDM_CLASSICPACE);
  Check(hMenu, IDM_FILEPACE, PlayControl.wPace == IDM_FILEPACE);
  Grey(hMenu, IDM_PAUSE, !bDIBLoaded);
  Grey(hMenu, IDM_NEXTFRAME, !bDIBLoaded || !PlayControl.bPaused);
  Grey(hMenu, IDM_PREVFRAME, !bDIBLoaded || !PlayControl.bPaused);
  Grey(hMenu, IDM_FIRSTFRAME, !bDIBLoaded);
  Grey(hMenu, IDM_LASTFRAME, !bDIBLoaded);
  Grey(hMenu, IDM_SLOWER, !bDIBLoaded || PlayControl.nSpeed <= SLOWEST);
  Grey(hMenu, IDM_FASTER, !bDIBLoaded || PlayControl.nSpeed >= FASTEST);
  Grey(hMenu, IDM_NEXTFILE, FileList.nFiles < 2);
  Grey(hMenu, IDM_PREVFILE, FileList.nFiles < 2);
  SoundMenu(hMenu);
}
