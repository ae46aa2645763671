// SPDX-License-Identifier: MIT
// Start-up: the command line into achFileName, the window class and the main
// window, the help path and the message loop; at the window's creation, the
// command line's file or list of files. The integrity check runs before, in
// main().
#include <cerrno>
#include <cstring>

#include "app/kavrel.h"
#include "host/base/dos.h"

HINSTANCE hInst = 0;
char PathToHelp[HELP_PATH_SIZE] = "";

static const char szHelpFile[] = "/kavrel.hlp";

// The command line is the file name, unchanged. One that does not fit is
// refused: its first 127 characters are kept for the open-failure message,
// and the player opens nothing.
void CopyCommandLine(LPCSTR lpCmdLine) {
  size_t n = std::strlen(lpCmdLine);
  bNameTooLong = n >= sizeof achFileName;
  if (bNameTooLong) n = sizeof achFileName - 1;
  std::memcpy(achFileName, lpCmdLine, n);
  achFileName[n] = '\0';
}

// The program's directory followed by "/kavrel.hlp". A directory too long for
// PathToHelp leaves it empty rather than naming a file somewhere else.
void BuildHelpPath(HINSTANCE hInstance) {
  char module[1024];
  GetModuleFileName(hInstance, module, sizeof module);
  module[sizeof module - 1] = '\0';
  char *slash = NULL;
  for (char *p = module; *p; p++)
    if (*p == '/' || *p == '\\') slash = p;
  size_t dir = slash ? (size_t)(slash - module) : 0;
  PathToHelp[0] = '\0';
  if (dir + sizeof szHelpFile > sizeof PathToHelp) return;
  std::memcpy(PathToHelp, module, dir);
  std::memcpy(PathToHelp + dir, szHelpFile, sizeof szHelpFile);
}

// Whether a name is there at all (what it is, the open says).
static BOOL NameExists(LPCSTR name) {
  int16_t handle;
  uint16_t error = DosOpen(name, DOS_OPEN_READ, &handle);
  if (error == 0) DosClose(handle);
  return error != ENOENT && error != ENOTDIR;
}

// Several words are a list: each file that can play, each folder's
// animations; the others are said beside the first file that plays. With
// nothing to play the words are no list.
static BOOL ArgsList() {
  int16_t n = GetArgCount();
  if (n < 2) return FALSE;
  ClearList();
  for (int16_t i = 0; i < n; i++) AddGiven(GetArg(i));
  if (FileList.nFiles > 0) return TRUE;
  ClearList();
  return FALSE;
}

// The whole command line naming a file is one file, blanks and all, its
// folder the list; naming a folder, the folder's animations are the list.
// Only a line that names nothing may be a list of words.
void StartCommandLine(HWND hWnd) {
  int16_t handle;
  if (!bNameTooLong && IsFolder(achFileName)) {
    ClearList();
    AddGiven(achFileName);
    if (PlayGivenList(hWnd)) RememberFile(hWnd, achFileName);
  } else if (!bNameTooLong && NameExists(achFileName)) {
    if (DosOpen(achFileName, DOS_OPEN_READ, &handle) == 0) {
      DosClose(handle);
      FolderList(achFileName);
    }
    if (InitDIB(hWnd)) RememberFile(hWnd, achFileName);
  } else if (ArgsList()) {
    if (PlayGivenList(hWnd)) RememberFile(hWnd, achFileName);
  } else {
    InitDIB(hWnd);
  }
}

BOOL InitApplication(HINSTANCE hInstance) {
  WNDCLASS wc;
  wc.style = 0;
  wc.lpfnWndProc = MAINWNDPROC;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIcon(hInstance, "ICON_1");
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc.lpszMenuName = "KavrelMenu";
  wc.lpszClassName = "dibitWClass";
  return RegisterClass(&wc) != 0;
}

BOOL InitInstance(HINSTANCE hInstance, int16_t nCmdShow) {
  hInst = hInstance;
  HWND hWnd = CreateWindow("dibitWClass", "Kavrel", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 328, 246, 0, 0, hInstance, NULL);
  if (hWnd == 0) return 0;
  ShowWindow(hWnd, nCmdShow);
  UpdateWindow(hWnd);
  return 1;
}

int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow) {
  CopyCommandLine(lpCmdLine ? lpCmdLine : "");
  LoadPlaySettings();
  LoadRecentFiles();
  if (hPrevInstance == 0 && !InitApplication(hInstance)) return 0;
  if (!InitInstance(hInstance, nCmdShow)) return 0;
  BuildHelpPath(hInstance);
  // For whoever runs the program with its debug output on: this is where it
  // looks for help.
  char line[HELP_PATH_SIZE + 16];
  wsprintf(line, "Help file: %s", PathToHelp);
  OutputDebugString(line);

  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return (int16_t)msg.wParam;
}
