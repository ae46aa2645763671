// SPDX-License-Identifier: MIT
// Opening files as people do: a name that fails while a file plays leaves
// that file playing, and the message says why.
#include <cerrno>
#include <cstring>

#include "app/kavrel.h"
#include "host/base/dos.h"

LPCSTR OpenProblem(LPCSTR name) {
  if (std::strlen(name) >= FILE_NAME_SIZE) return "File name too long";
  int16_t handle;
  uint16_t error = DosOpen(name, DOS_OPEN_READ, &handle);
  if (error == ENOENT || error == ENOTDIR) return "No such file or directory";
  if (error == EACCES || error == EPERM) return "Permission denied";
  if (error != 0) return "Not an FLI or FLC animation";  // a folder, a pipe, a device
  DosClose(handle);
  Fli_fptr f = Fli_open(name);
  if (f == NULL) return "Not an FLI or FLC animation";
  BOOL fits = PictureFits(&f->file_header);
  Fli_close(f);
  return fits ? NULL : "Too large for the window";
}

BOOL OpenFile(HWND hWnd, LPCSTR name) {
  char playing[FILE_NAME_SIZE];
  std::strcpy(playing, achFileName);
  LPCSTR problem = OpenProblem(name);
  if (problem != NULL) {
    char text[WSPRINTF_LIMIT];
    wsprintf(text, "Can't open file '%s'\n%s", name, problem);
    MessageBox(hWnd, text, "Error", MB_ICONHAND);
    if (bDIBLoaded) std::strcpy(achFileName, playing);
    return FALSE;
  }
  std::strcpy(achFileName, name);
  bNameTooLong = 0;
  if (!InitDIB(hWnd)) return FALSE;
  InvalidateRect(hWnd, NULL, FALSE);
  return TRUE;
}

// An Open of the dialog, of the File menu's list or of a drop: the file
// joins the files opened last.
BOOL OpenChosen(HWND hWnd, LPCSTR name) {
  ForgetSkipped();
  if (!OpenFile(hWnd, name)) return FALSE;
  RememberFile(hWnd, achFileName);
  return TRUE;
}
