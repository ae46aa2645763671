// SPDX-License-Identifier: MIT
// Global and local memory, hmemcpy, module file name and debug output.
#include "kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/testing.h"

namespace {

struct Block {
  void *mem = nullptr;
  DWORD size = 0;
};

// Slot 0 is never used, so a handle is the slot index and 0 means none.
std::vector<Block> blocks(1);
std::vector<HGLOBAL> freeSlots;
unsigned liveBlocks = 0;
unsigned failCount = 0;
std::string modulePath;  // set for tests; empty: the running program file
std::function<void(const char *)> debugObserver;

Block *Find(HGLOBAL h) {
  if (h == 0 || h >= blocks.size() || blocks[h].mem == nullptr) return nullptr;
  return &blocks[h];
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, DWORD dwBytes) {
  if (failCount > 0) {
    --failCount;
    return 0;
  }
  if (dwBytes > GLOBAL_ALLOC_LIMIT) return 0;
  HGLOBAL h;
  if (!freeSlots.empty()) {
    h = freeSlots.back();
  } else if (blocks.size() <= 0xFFFF) {
    h = static_cast<HGLOBAL>(blocks.size());
  } else {
    return 0;
  }
  // One byte at least, so that every live block has a distinct address.
  size_t n = dwBytes ? dwBytes : 1;
  void *mem = (uFlags & GMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
  if (mem == nullptr) return 0;
  if (!freeSlots.empty()) {
    freeSlots.pop_back();
  } else {
    blocks.emplace_back();
  }
  blocks[h].mem = mem;
  blocks[h].size = dwBytes;
  ++liveBlocks;
  return h;
}

void *GlobalLock(HGLOBAL hMem) {
  Block *b = Find(hMem);
  return b ? b->mem : nullptr;
}

// Blocks never move, so there is no lock count to keep.
BOOL GlobalUnlock(HGLOBAL) { return FALSE; }

HGLOBAL GlobalFree(HGLOBAL hMem) {
  Block *b = Find(hMem);
  if (b == nullptr) return hMem;
  std::free(b->mem);
  *b = Block{};
  freeSlots.push_back(hMem);
  --liveBlocks;
  return 0;
}

DWORD GlobalSize(HGLOBAL hMem) {
  Block *b = Find(hMem);
  return b ? b->size : 0;
}

void *LocalAlloc(UINT, UINT uBytes) { return std::malloc(uBytes ? uBytes : 1); }

void *LocalFree(void *p) {
  std::free(p);
  return nullptr;
}

void hmemcpy(void *dst, const void *src, LONG n) {
  if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
}

// The file of the running program, whatever path started it (PATH, a
// symlink, a relative name): the kernel's link /proc/self/exe names it.
static std::string RunningProgramFile() {
  std::vector<char> buf(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

int16_t GetModuleFileName(HINSTANCE, LPSTR lpFilename, int16_t nSize) {
  if (lpFilename == nullptr || nSize <= 0) return 0;
  std::string path = modulePath.empty() ? RunningProgramFile() : modulePath;
  size_t n = path.size();
  if (n > static_cast<size_t>(nSize - 1)) n = static_cast<size_t>(nSize - 1);
  std::memcpy(lpFilename, path.data(), n);
  lpFilename[n] = '\0';
  return static_cast<int16_t>(n);
}

void OutputDebugString(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  if (debugObserver) debugObserver(lpOutputString);
  if (std::getenv("KAVREL_DEBUG") == nullptr) return;
  std::fprintf(stderr, "%s\n", lpOutputString);
}

namespace host {

unsigned GlobalBlocksInUse() { return liveBlocks; }

void FailNextGlobalAllocs(unsigned n) { failCount = n; }

void SetModuleFileName(const std::string &path) { modulePath = path; }

void SetDebugObserver(std::function<void(const char *)> f) { debugObserver = std::move(f); }

}  // namespace host
