// SPDX-License-Identifier: MIT
// The menu commands: one table of the command ids and what carries each
// out; here the classic commands (About, Open, Index, Actual, Stretchable),
// the size modes' switch, closing by key, and the About box's dialog
// procedure.
#include <cstring>

#include "app/kavrel.h"

static const char szFilter[] =
    "Animations (*.FLI;*.FLC;*.FLX;*.FLH)\0*.FLI;*.FLC;*.FLX;*.FLH\0Flies (*.FLI)\0*.FLI\0"
    "Flics (*.FLC)\0*.FLC\0"
    "All files (*.*)\0*.*\0";

// The flag stops playback while the box has the activation; it is cleared
// when the box closes, also when no file played and so no timer restart
// cleared it, lest a later deactivation stop playback as if the box were open.
static void About(HWND hWnd, WORD) {
  AboutBoxOpen = 1;
  FARPROC lpProcAbout = MakeProcInstance((FARPROC)ABOUT, hInst);
  DialogBox(hInst, "AboutBox", hWnd, lpProcAbout);
  FreeProcInstance(lpProcAbout);
  AboutBoxOpen = 0;
}

// The dialog starts in the folder of the file playing. A file chosen opens
// as OpenChosen says: one that fails leaves the file playing, name and all.
static void Open(HWND hWnd, WORD) {
  OPENFILENAME ofn;
  std::memset(&ofn, 0, sizeof ofn);
  char folder[FILE_NAME_SIZE];
  size_t dir = bDIBLoaded ? (size_t)(BaseName(PlayControl.achPlaying) - PlayControl.achPlaying) : 0;
  if (dir > 1) dir--;  // the folder without its last '/', unless it is "/"
  std::memcpy(folder, PlayControl.achPlaying, dir);
  folder[dir] = '\0';
  achFileName[0] = '\0';
  bNameTooLong = 0;
  ofn.lStructSize = 72;
  ofn.hwndOwner = hWnd;
  ofn.lpstrFilter = szFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = achFileName;
  ofn.nMaxFile = sizeof achFileName;
  ofn.lpstrInitialDir = folder[0] ? folder : NULL;
  ofn.Flags = 0;
  if (!GetOpenFileName(&ofn)) return;
  achFileName[sizeof achFileName - 1] = '\0';
  char chosen[FILE_NAME_SIZE];
  std::strcpy(chosen, achFileName);
  if (bDIBLoaded) std::strcpy(achFileName, PlayControl.achPlaying);
  if (OpenChosen(hWnd, chosen)) FolderList(achFileName);
}

static void HelpIndex(HWND hWnd, WORD) { WinHelp(hWnd, PathToHelp, HELP_INDEX, 0); }

static void Close(HWND hWnd, WORD) { PostMessage(hWnd, WM_CLOSE, 0, 0); }

static void SwitchSizeMode(HWND hWnd, WORD id) {
  CheckMenuItem(GetMenu(hWnd), wOperation, MF_BYCOMMAND | MF_UNCHECKED);
  wOperation = id;
  CheckMenuItem(GetMenu(hWnd), wOperation, MF_BYCOMMAND | MF_CHECKED);
  InvalidateRect(hWnd, NULL, FALSE);
  ViewSaveSettings();
}

// Actual and Stretchable as the classic program has them. Double and
// Triple, and either from a zoom or from a window fitted to the screen, have
// the view fit the window again once the mode is switched.
static void SizeCommand(HWND hWnd, WORD id) {
  if (id == IDM_DOUBLE || id == IDM_TRIPLE || ViewFittedOtherwise()) {
    SwitchSizeMode(hWnd, id);
    ViewRefit(hWnd);
    return;
  }
  // Fit first: the size message still finds the old mode.
  if (id == IDM_ACTUAL && bDIBLoaded)
    MyAdjustWindowSize(hWnd, fh->file_header.width, fh->file_header.height);
  SwitchSizeMode(hWnd, id);
}

typedef void (*COMMANDPROC)(HWND hWnd, WORD id);
typedef struct tagCOMMANDENTRY {
  WORD first, last;  // the ids it carries out
  COMMANDPROC run;
} COMMANDENTRY;

static const COMMANDENTRY commands[] = {
    {IDM_ABOUT, IDM_ABOUT, About},
    {IDM_OPEN, IDM_OPEN, Open},
    {IDM_HELPINDEX, IDM_HELPINDEX, HelpIndex},
    {IDM_CLOSE, IDM_CLOSE, Close},
    {IDM_RECENT, IDM_RECENT + RECENT_FILES - 1, RecentCommand},
    {IDM_ACTUAL, IDM_TRIPLE, SizeCommand},
    {IDM_KEEPASPECT, IDM_FULLSCREEN, ViewCommand},
    {IDM_PAUSE, IDM_LASTFRAME, FrameCommand},
    {IDM_CLASSICPACE, IDM_FASTER, PaceCommand},
    {IDM_NEXTFILE, IDM_PREVFILE, ListCommand},
    {IDM_SOUND, IDM_SOUND, SoundCommand},
};

LRESULT PROCESSMENUCMD(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  for (const COMMANDENTRY &c : commands)
    if (wParam >= c.first && wParam <= c.last) {
      c.run(hWnd, (WORD)wParam);
      break;
    }
  return DefWindowProc(hWnd, message, wParam, lParam);
}

BOOL ABOUT(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(hDlg, TRUE);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
