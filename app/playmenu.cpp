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
  const char *speed = std::getenv("KAVREL_SPEED");
  if (speed != NULL) {
    wPace = std::strcmp(speed, "file") == 0 ? IDM_FILEPACE : IDM_CLASSICPACE;
    nSpeed = 0;
    return;
  }
  char pace[16];
  GetProfileString(szPlay, "Pace", "classic", pace, sizeof pace);
  wPace = std::strcmp(pace, "file") == 0 ? IDM_FILEPACE : IDM_CLASSICPACE;
  nSpeed = GetProfileInt(szPlay, "Speed", 0);
  if (nSpeed < SLOWEST || nSpeed > FASTEST) nSpeed = 0;
}

static void SavePlaySettings() {
  char speed[8];
  wsprintf(speed, "%d", nSpeed);
  WriteProfileString(szPlay, "Pace", wPace == IDM_FILEPACE ? "file" : "classic");
  WriteProfileString(szPlay, "Speed", speed);
}

// Playing on leaves a timer stopped for minimize or the About box to the
// next activation.
static void Pause(HWND hWnd) {
  bPaused = !bPaused;
  if (bPaused) KillTimer(hWnd, PLAY_TIMER);
  else if (!PlayTimerStopped()) StartPlayTimer(hWnd);
}

// A new pace or speed takes effect at once, and is remembered.
static void SetPace(HWND hWnd, WORD pace, int16_t speed) {
  if (speed < SLOWEST || speed > FASTEST) return;
  wPace = pace;
  nSpeed = speed;
  SavePlaySettings();
  if (bDIBLoaded && !bPaused && !PlayTimerStopped()) StartPlayTimer(hWnd);
  PlayMenu(hWnd);
}

// The frame commands need a file, and Next and Previous a pause.
void FrameCommand(HWND hWnd, WORD id) {
  if (!bDIBLoaded) return;
  switch (id) {
    case IDM_PAUSE: Pause(hWnd); break;
    case IDM_NEXTFRAME:
      if (!bPaused) return;
      SendMessage(hWnd, WM_TIMER, PLAY_TIMER, 0);  // as a tick would
      break;
    case IDM_PREVFRAME:
      if (!bPaused) return;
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
  if (bDIBLoaded) PlayTitle(hWnd);
}

// The two paces, and Slower and Faster, which the title names.
void PaceCommand(HWND hWnd, WORD id) {
  if (id == IDM_CLASSICPACE || id == IDM_FILEPACE) {
    SetPace(hWnd, id, nSpeed);
    return;
  }
  SetPace(hWnd, wPace, (int16_t)(id == IDM_FASTER ? nSpeed + 1 : nSpeed - 1));
  if (bDIBLoaded) PlayTitle(hWnd);
}

static void Grey(HMENU hMenu, UINT id, BOOL grey) {
  EnableMenuItem(hMenu, id, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
}

static void Check(HMENU hMenu, UINT id, BOOL check) {
  CheckMenuItem(hMenu, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

void PlayMenu(HWND hWnd) {
  HMENU hMenu = GetMenu(hWnd);
  Check(hMenu, IDM_PAUSE, bDIBLoaded && bPaused);
  Check(hMenu, IDM_CLASSICPACE, wPace == IDM_CLASSICPACE);
  Check(hMenu, IDM_FILEPACE, wPace == IDM_FILEPACE);
  Grey(hMenu, IDM_PAUSE, !bDIBLoaded);
  Grey(hMenu, IDM_NEXTFRAME, !bDIBLoaded || !bPaused);
  Grey(hMenu, IDM_PREVFRAME, !bDIBLoaded || !bPaused);
  Grey(hMenu, IDM_FIRSTFRAME, !bDIBLoaded);
  Grey(hMenu, IDM_LASTFRAME, !bDIBLoaded);
  Grey(hMenu, IDM_SLOWER, nSpeed <= SLOWEST);
  Grey(hMenu, IDM_FASTER, nSpeed >= FASTEST);
  Grey(hMenu, IDM_NEXTFILE, nListFiles < 2);
  Grey(hMenu, IDM_PREVFILE, nListFiles < 2);
}
