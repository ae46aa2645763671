// SPDX-License-Identifier: MIT
// KERNEL services: global and local memory, hmemcpy, the module file name and
// the debug channel.
#pragma once
#include <functional>

#include "types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define LMEM_FIXED 0x0000

// Largest global block handed out (64 MiB); larger requests return 0.
#define GLOBAL_ALLOC_LIMIT (64u * 1024u * 1024u)

// A block stays at one address for its whole life; Lock returns that address.
HGLOBAL GlobalAlloc(UINT uFlags, DWORD dwBytes);
void *GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
HGLOBAL GlobalFree(HGLOBAL hMem);  // 0 on success, the handle on failure
DWORD GlobalSize(HGLOBAL hMem);    // 0 for a handle that is not a live block

void *LocalAlloc(UINT uFlags, UINT uBytes);  // nullptr on failure
void *LocalFree(void *p);                    // nullptr on success

// Plain byte copy of n bytes; the ranges never overlap.
void hmemcpy(void *dst, const void *src, LONG n);

// Full path of the running program file (not the name it was started by),
// cut to nSize - 1 bytes; tests may set another (host/testing.h). Returns the
// number of bytes copied, without the NUL.
int16_t GetModuleFileName(HINSTANCE hInstance, LPSTR lpFilename, int16_t nSize);

// The words the command line was joined from (the program's arguments
// after its name): how many, and word i from 0, or NULL past the last.
int16_t GetArgCount();
LPCSTR GetArg(int16_t i);

// Writes the text and a newline to standard error when KAVREL_DEBUG is set.
void OutputDebugString(LPCSTR lpOutputString);

namespace host {
// Also hands every OutputDebugString text (without the newline) to f, whether
// or not KAVREL_DEBUG is set; an empty f ends it. For the headless backend.
void SetDebugObserver(std::function<void(const char *)> f);
}  // namespace host
