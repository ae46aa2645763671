// The file and memory services the decoder calls, for the browser build.
// A file is a block of bytes in the decoder's memory, put there by the page:
// DosRead copies from it at the file position, as a read of a host file
// would. Global blocks are plain heap blocks.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/base/dos.h"
#include "host/base/kernel.h"
#include "web/src/host_web.h"

namespace {

struct MemFile {
  bool open = false;
  const uint8_t *data = nullptr;
  uint32_t size = 0;
  int64_t pos = 0;
};

constexpr int kFiles = 16;
MemFile files[kFiles];  // a DOS handle is an index into this table
bool offered = false;
MemFile next;

MemFile *Find(int16_t h) {
  if (h < 0 || h >= kFiles || !files[h].open) return nullptr;
  return &files[h];
}

struct Block {
  void *mem = nullptr;
  DWORD size = 0;
};
constexpr int kBlocks = 64;
Block blocks[kBlocks];  // handle h is blocks[h]; 0 means none

}  // namespace

void WebDosOffer(const uint8_t *data, uint32_t size) {
  next = MemFile{true, data, size, 0};
  offered = true;
}

// The name is not looked at: what opens is the file offered last.
uint16_t DosOpen(const char *, uint8_t, int16_t *handle) {
  if (!offered) return ENOENT;
  for (int16_t h = 0; h < kFiles; ++h) {
    if (files[h].open) continue;
    files[h] = next;
    offered = false;
    *handle = h;
    return 0;
  }
  return EMFILE;
}

int64_t *WebDosBytes(int16_t handle, const uint8_t **data, uint32_t *size) {
  MemFile *f = Find(handle);
  if (f == nullptr) return nullptr;
  *data = f->data;
  *size = f->size;
  return &f->pos;
}

uint16_t DosRead(int16_t handle, void *buf, uint16_t count, uint16_t *delivered) {
  MemFile *f = Find(handle);
  if (f == nullptr) return EBADF;
  uint32_t n = 0;
  if (f->pos < f->size) {
    uint64_t left = f->size - static_cast<uint64_t>(f->pos);
    n = left < count ? static_cast<uint32_t>(left) : count;
  }
  if (n > 0) std::memcpy(buf, f->data + f->pos, n);
  f->pos += n;
  *delivered = static_cast<uint16_t>(n);
  return 0;
}

uint16_t DosClose(int16_t handle) {
  MemFile *f = Find(handle);
  if (f == nullptr) return EBADF;
  *f = MemFile{};
  return 0;
}

// As lseek: a position past the end is allowed (reads there deliver nothing),
// one before the start or past 31 bits is refused.
uint16_t DosMoveFilePointer(int16_t handle, uint8_t origin, uint16_t cx, uint16_t dx,
                            uint16_t *newDx, uint16_t *newAx) {
  MemFile *f = Find(handle);
  if (f == nullptr) return EBADF;
  int32_t offset = static_cast<int32_t>((static_cast<uint32_t>(cx) << 16) | dx);
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = f->pos; break;
    case 2: base = f->size; break;
    default: return EINVAL;
  }
  int64_t to = base + offset;
  if (to < 0 || to > INT32_MAX) return EINVAL;
  f->pos = to;
  *newDx = static_cast<uint16_t>(to >> 16);
  *newAx = static_cast<uint16_t>(to & 0xFFFF);
  return 0;
}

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
