// SPDX-License-Identifier: MIT
// USER services: window classes, windows, the message queue, timers, update
// regions and painting, menus, dialogs, message boxes, wsprintf, geometry.
#pragma once
#include "host/base/types.h"

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_KEYDOWN 0x0100
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENU 0x0116
#define WM_LBUTTONDBLCLK 0x0203
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WM_DROPFILES 0x0233

// Virtual-key codes (wParam of WM_KEYDOWN)
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_OEM_4 0xDB  // '['
#define VK_OEM_6 0xDD  // ']'
#define VK_F1 0x70  // VK_F1 + n - 1 for Fn, up to F12
#define VK_F11 0x7A

// WM_ACTIVATE states
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SIZE types
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_SYSCOMMAND commands
#define SC_SIZE 0xF000
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define DS_MODALFRAME 0x80L

// Control styles
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define SS_LEFT 0x00L
#define SS_ICON 0x03L

#define CW_USEDEFAULT ((int16_t)0x8000)

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9

// SetWindowPos
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004

// MessageBox
#define MB_OK 0x0000
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define IDOK 1
#define IDCANCEL 2

// Menus
#define MF_BYCOMMAND 0x0000
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_STRING 0x0000

// System colours and cursors
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define IDC_ARROW MAKEINTRESOURCE(32512)

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef DLGPROC FARPROC;
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
} PAINTSTRUCT;

typedef struct tagWNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int16_t cbClsExtra;
  int16_t cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASS;

ATOM RegisterClass(const WNDCLASS *lpWndClass);
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);

// WM_CREATE, and the size messages it causes, reach the window procedure
// before CreateWindow returns.
HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int16_t x, int16_t y,
                  int16_t nWidth, int16_t nHeight, HWND hWndParent, HMENU hMenu,
                  HINSTANCE hInstance, void *lpParam);
BOOL ShowWindow(HWND hWnd, int16_t nCmdShow);
void UpdateWindow(HWND hWnd);
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);

// WM_TIMER and WM_PAINT are not queued: GetMessage makes them when nothing
// else waits (posted messages first, then WM_PAINT, then WM_TIMER).
BOOL GetMessage(MSG *lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL TranslateMessage(const MSG *lpMsg);
LRESULT DispatchMessage(const MSG *lpMsg);
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int16_t nExitCode);
LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

UINT SetTimer(HWND hWnd, UINT nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT uIDEvent);
// Beyond the classic API: a timer due every uElapse ms of the clock instead of
// on the system tick, keeping its pace when one message comes a little late.
// Otherwise as SetTimer (KillTimer ends it; SetTimer with its id replaces it).
UINT SetTimerExact(HWND hWnd, UINT nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);

void InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL bErase);
HDC BeginPaint(HWND hWnd, PAINTSTRUCT *lpPaint);
void EndPaint(HWND hWnd, const PAINTSTRUCT *lpPaint);
void GetClientRect(HWND hWnd, RECT *lpRect);

void AdjustWindowRect(RECT *lpRect, DWORD dwStyle, BOOL bMenu);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int16_t X, int16_t Y, int16_t cx, int16_t cy,
                  UINT uFlags);
void SetWindowText(HWND hWnd, LPCSTR lpString);
int16_t GetWindowText(HWND hWnd, LPSTR lpString, int16_t nMaxCount);

// Modal: runs the layer's message loop until dismissed. Returns IDOK.
int16_t MessageBox(HWND hWndParent, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

// Formats into lpOut: %s and %ls (both a char string), %d, %u, %x, %c, %%,
// with the usual flags and width. Writes at most WSPRINTF_LIMIT bytes, the
// NUL included, as the platform's wsprintf does; returns the characters
// stored without the NUL.
#define WSPRINTF_LIMIT 1024
int16_t wsprintf(LPSTR lpOut, LPCSTR lpFmt, ...);

HMENU GetMenu(HWND hWnd);
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);  // previous state, or -1
// MF_GRAYED or MF_ENABLED, by command id; the previous state, or -1.
DWORD EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// By command id, MF_STRING only: gives the item a new text ('&' marks the
// mnemonic, a tab the key shown beside it). An item whose text is empty
// (in the resource or set here) is not shown; a NULL item in a popup's
// resource is a separator. FALSE for an id the menu lacks.
BOOL ModifyMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT uIDNewItem, LPCSTR lpNewItem);

// Whether a key is down while the WM_KEYDOWN being handled was pressed:
// negative for VK_CONTROL or VK_SHIFT held with it, else 0.
int16_t GetKeyState(int16_t nVirtKey);

FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hInstance);
void FreeProcInstance(FARPROC lpProc);
// Template found by name through the resource name table (case-insensitive).
// Modal: disables the owner, runs the layer's message loop until EndDialog.
int16_t DialogBox(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc);
void EndDialog(HWND hDlg, int16_t nResult);

// --- Beyond the classic API: screen, placement, fullscreen, filling, text.

// The outer rectangle of the window, screen coordinates.
void GetWindowRect(HWND hWnd, RECT *lpRect);
// The part of the screen that windows may take (the screen without the
// desktop's panels), screen coordinates.
void GetWorkArea(RECT *lpRect);
// bFull: the window covers the whole screen, its client area without frame,
// caption and menu bar (the menu still works); a WM_SIZE tells the new
// client size. Otherwise it goes back to the place and size it had before.
// A SetWindowPos while full-screen sets that place and size instead.
BOOL SetWindowFullScreen(HWND hWnd, BOOL bFull);
BOOL IsWindowFullScreen(HWND hWnd);

// Sound: one stream of unsigned 8-bit mono samples at a time, for the
// window's program. OpenSound gives FALSE when there is no sound device (the
// other calls then do nothing); QueueSound plays samples after those queued;
// FlushSound drops what is not yet heard; SoundPlayed counts the samples
// heard since the open or the last flush.
BOOL OpenSound(UINT rate);
void QueueSound(const BYTE *samples, DWORD count);
void FlushSound();
DWORD SoundPlayed();
void CloseSound();

// Brushes for FillRect: a system colour (COLOR_* + 1), or the stock black one.
#define BLACK_BRUSH 4
HGDIOBJ GetStockObject(int16_t fnObject);
// Fills the rectangle, clipped to the paint area, with the brush's colour.
int16_t FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr);

// One line of text in the system's font, in the window-text colour on the
// window colour; DT_CENTER | DT_VCENTER centres it in lpRect. Returns the
// text's height.
#define DT_CENTER 0x0001
#define DT_VCENTER 0x0004
#define DT_SINGLELINE 0x0020
int16_t DrawText(HDC hDC, LPCSTR lpString, int16_t nCount, RECT *lpRect, UINT uFormat);
