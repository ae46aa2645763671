// The common file-open dialog and the help viewer.
#pragma once
#include "types.h"

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003

// The request's declared size on the original platform is 72 bytes; the
// layer does not compare lStructSize with sizeof.
typedef struct tagOPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of NUL-terminated strings, ended by one more NUL
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  UINT nFileOffset;
  UINT nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  void *lpfnHook;
  LPCSTR lpTemplateName;
} OPENFILENAME;

// Modal: runs the layer's message loop until the user answers. Non-zero with
// the chosen full path in lpstrFile (within nMaxFile), 0 when cancelled.
BOOL GetOpenFileName(OPENFILENAME *lpofn);
BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD dwData);
