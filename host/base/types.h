// SPDX-License-Identifier: MIT
// Basic types of the Windows-style API that Kavrel is written against.
// Integer widths are those of the 16-bit platform: int and UINT are 16 bits,
// LONG and DWORD 32 bits. Handles are 16-bit identifiers; 0 means none.
#pragma once
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t UINT;
typedef int16_t BOOL;
typedef uint16_t ATOM;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
#define NULL nullptr
#endif

typedef uint16_t HANDLE;
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HGLOBAL;
typedef HANDLE HMENU;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HBRUSH;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HPALETTE;

#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define LOBYTE(w) ((BYTE)((w) & 0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))

// An ordinal resource id passed where a name is expected.
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)

typedef struct tagPOINT {
  int16_t x;
  int16_t y;
} POINT;

// Right and bottom are exclusive.
typedef struct tagRECT {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
} RECT;
