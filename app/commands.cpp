// The menu commands (About, Open, Index, Actual, Stretchable) and the About
// box's dialog procedure.
#include <cstring>

#include "app/kavrel.h"

static const char szFilter[] =
    "Animations (*.FLI;*.FLC)\0*.FLI;*.FLC\0Flies (*.FLI)\0*.FLI\0Flics (*.FLC)\0*.FLC\0"
    "All files (*.*)\0*.*\0";

// The flag stops playback while the box has the activation; it is cleared
// when the box closes, also when no file played and so no timer restart
// cleared it, lest a later deactivation stop playback as if the box were open.
static void About(HWND hWnd) {
  AboutBoxOpen = 1;
  FARPROC lpProcAbout = MakeProcInstance((FARPROC)ABOUT, hInst);
  DialogBox(hInst, "AboutBox", hWnd, lpProcAbout);
  FreeProcInstance(lpProcAbout);
  AboutBoxOpen = 0;
}

// The dialog starts in the folder of the file playing. A file chosen opens
// as OpenChosen says: one that fails leaves the file playing, name and all.
static void Open(HWND hWnd) {
  OPENFILENAME ofn;
  std::memset(&ofn, 0, sizeof ofn);
  char folder[FILE_NAME_SIZE];
  size_t dir = bDIBLoaded ? (size_t)(BaseName(achPlaying) - achPlaying) : 0;
  if (dir > 1) dir--;  // the folder without its last '/', unless it is "/"
  std::memcpy(folder, achPlaying, dir);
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
  if (bDIBLoaded) std::strcpy(achFileName, achPlaying);
  if (OpenChosen(hWnd, chosen)) FolderList(achFileName);
}

static void SwitchSizeMode(HWND hWnd, WORD id) {
  CheckMenuItem(GetMenu(hWnd), wOperation, MF_BYCOMMAND | MF_UNCHECKED);
  wOperation = id;
  CheckMenuItem(GetMenu(hWnd), wOperation, MF_BYCOMMAND | MF_CHECKED);
  InvalidateRect(hWnd, NULL, FALSE);
  ViewSaveSettings();
}

LRESULT PROCESSMENUCMD(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case IDM_ABOUT:
      About(hWnd);
      break;
    case IDM_OPEN:
      Open(hWnd);
      break;
    case IDM_HELPINDEX:
      WinHelp(hWnd, PathToHelp, HELP_INDEX, 0);
      break;
    case IDM_ACTUAL:
      if (ViewCommand(hWnd, wParam)) break;  // from a zoom or a window fitted to the screen
      // Fit first: the size message still finds the old mode.
      if (bDIBLoaded) MyAdjustWindowSize(hWnd, fh->file_header.width, fh->file_header.height);
      SwitchSizeMode(hWnd, IDM_ACTUAL);
      break;
    case IDM_STRETCH:
      if (ViewCommand(hWnd, wParam)) break;
      SwitchSizeMode(hWnd, IDM_STRETCH);
      break;
    default:
      ViewCommand(hWnd, wParam);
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
