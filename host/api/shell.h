// SPDX-License-Identifier: MIT
// The common file-open dialog and the help viewer.
#pragma once
#include "host/base/types.h"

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
// Files dropped on a window: WM_DROPFILES comes with an HDROP in wParam to
// a window that accepts them. DragQueryFile with iFile 0xFFFF gives the
// number of files, otherwise copies file iFile (cut to cch - 1 bytes, NUL
// ended) and returns its full length without the NUL (0 for no such file);
// a NULL buffer only gives the length. DragFinish frees the handle.
typedef HANDLE HDROP;
void DragAcceptFiles(HWND hWnd, BOOL fAccept);
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
void DragFinish(HDROP hDrop);

BOOL WinHelp(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, DWORD dwData);
