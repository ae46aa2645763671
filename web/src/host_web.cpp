// SPDX-License-Identifier: MIT
// The file and memory services the decoder calls, for the browser build.
// The page hands the decoder a file's bytes, which flic/play opens where they
// lie (Fli_open_bytes): no file is ever opened by name here, so the DOS
// services have no file to serve. Global blocks are plain heap blocks.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/base/dos.h"
#include "host/base/kernel.h"

namespace {

struct Block {
  void *mem = nullptr;
  DWORD size = 0;
};
constexpr int kBlocks = 64;
Block blocks[kBlocks];  // handle h is blocks[h]; 0 means none

}  // namespace

uint16_t DosOpen(const char *, uint8_t, int16_t *) { return ENOENT; }

uint16_t DosRead(int16_t, void *, uint16_t, uint16_t *delivered) {
  *delivered = 0;
  return EBADF;
}

uint16_t DosClose(int16_t) { return EBADF; }

uint16_t DosMoveFilePointer(int16_t, uint8_t, uint16_t, uint16_t, uint16_t *, uint16_t *) { return EBADF; }

HGLOBAL GlobalAlloc(UINT uFlags, DWORD dwBytes) {
  if (dwBytes > GLOBAL_ALLOC_LIMIT) return 0;
  for (HGLOBAL h = 1; h < kBlocks; ++h) {
    if (blocks[h].mem != nullptr) continue;
    size_t n = dwBytes ? dwBytes : 1;
    void *mem = (uFlags & GMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
    if (mem == nullptr) return 0;
    blocks[h] = Block{mem, dwBytes};
    return h;
  }
  return 0;
}

void *GlobalLock(HGLOBAL hMem) { return hMem < kBlocks ? blocks[hMem].mem : nullptr; }

BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

HGLOBAL GlobalFree(HGLOBAL hMem) {
  if (hMem == 0 || hMem >= kBlocks || blocks[hMem].mem == nullptr) return hMem;
  std::free(blocks[hMem].mem);
  blocks[hMem] = Block{};
  return 0;
}

void hmemcpy(void *dst, const void *src, LONG n) {
  if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
}
