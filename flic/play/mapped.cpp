// SPDX-License-Identifier: MIT
// Opening by name with frames from a mapping of the file (POSIX), the line
// for a frame that cannot be read, and the check that says why a name
// cannot be played.
#include "flic/play/playback.h"

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "flic/decode/frame_in_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define KAVREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVREL_ASAN 1
#endif
#endif
#ifdef KAVREL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The mapping reads as zeros from the end of the file to the end of its
// last page. Under AddressSanitizer those bytes are marked unreadable while
// the file is mapped, so that a decoder reading past the end of a body that
// ends the file is caught.
void MarkTail(const BYTE *map, size_t size, bool readable) {
#ifdef KAVREL_ASAN
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  const size_t tail = (page - size % page) % page;
  if (readable) ASAN_UNPOISON_MEMORY_REGION(map + size, tail);
  else ASAN_POISON_MEMORY_REGION(map + size, tail);
#else
  (void)map, (void)size, (void)readable;
#endif
}

// A file cut short by another program while it is mapped loses the pages
// past its new end, and reading them raises SIGBUS. While a frame is read
// from the mapping that becomes a read error (EIO), as the DOS reads would
// report it; elsewhere the signal keeps its default action.
thread_local sigjmp_buf *busGuard = nullptr;

void OnBusError(int sig, siginfo_t *, void *) {
  if (busGuard != nullptr) siglongjmp(*busGuard, 1);
  std::signal(sig, SIG_DFL);  // not ours: the access, retried, ends the program
}

void CatchBusErrors() {
  static bool installed = false;
  if (installed) return;
  struct sigaction sa = {};
  sa.sa_sigaction = OnBusError;
  sa.sa_flags = SA_SIGINFO | SA_NODEFER;  // the jump leaves no signal blocked
  sigemptyset(&sa.sa_mask);
  installed = ::sigaction(SIGBUS, &sa, nullptr) == 0;
}

// Fli_read_next_frame on the mapping, each body decoded where it lies. A
// page of the mapping that is lost meanwhile (another program cut the file
// short) is a read error.
int16_t MappedNextFrame(Playback &p) {
  Fli_fptr const f = p.file;
  BYTE *const own = f->frame_buffer;
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    busGuard = nullptr;
    f->frame_buffer = f->frame_buffer_ptr = own;
    errno = EIO;
    return -1;
  }
  busGuard = &jump;
  Fli_bytes bytes{p.map, p.mapSize, p.pos};
  int16_t changed = Fli_read_frame_in_memory(f, p.block, &bytes);
  busGuard = nullptr;
  p.pos = bytes.pos;
  return changed;
}

void Unmap(Playback &p) {
  MarkTail(p.map, p.mapSize, true);  // the addresses may serve other memory next
  ::munmap(const_cast<BYTE *>(p.map), p.mapSize);
}

// Maps the open file for reading and takes over its DOS position; leaves
// p.map null when the file cannot be mapped (not a regular file, empty, or
// mmap refused), so that the DOS reads go on.
void MapFile(Playback &p) {
  struct stat st;
  int fd = p.file->fh;  // a DOS handle is the host descriptor
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return;
  int32_t pos = _dos_tell(p.file->fh);
  if (pos < 0) return;
  // Populated after mapping, not by mmap itself: mmap can wait for good on
  // a page that cannot be read, where madvise gives up on it. Such a page is
  // a bus error where a frame reads it, which the frame reader turns into
  // EIO; the pages are read ahead instead where the kernel cannot populate.
  void *m = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (m == MAP_FAILED) return;
  if (::madvise(m, size_t(st.st_size), MADV_POPULATE_READ) != 0)
    (void)::madvise(m, size_t(st.st_size), MADV_WILLNEED);
  CatchBusErrors();
  p.map = static_cast<const BYTE *>(m);
  p.mapSize = size_t(st.st_size);
  p.pos = pos;
  p.readMapped = MappedNextFrame;
  p.unmap = Unmap;
  MarkTail(p.map, p.mapSize, false);
}

}  // namespace

OpenResult PlaybackOpen(Playback &p, const char *name, FrameReads reads) {
  p = Playback{};
  p.file = Fli_open(name);
  if (p.file == nullptr) return OpenResult::not_animation;
  if (reads == FrameReads::mapped) MapFile(p);
  return PlaybackAddSurface(p);
}

void PlaybackReadError(const Playback &p, const char *name, int err) {
  std::fprintf(stderr, "flictool: %s: can't read frame %d: %s\n", name, PlaybackNextFrame(p),
               std::strerror(err));
}

const char *CheckAnimationFile(const char *name) {
  int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "not a regular file";
  }
  unsigned char head[FLI_HEAD_AT_DEPTH + 2] = {};
  size_t got = 0;
  while (got < sizeof head) {
    ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const char *why = std::strerror(errno);
      ::close(fd);
      return why;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  uint16_t type = Fli_le16(head + FLI_HEAD_AT_TYPE);
  if (type != FLI_TYPE && type != FLC_TYPE && type != FLC_HICOLOR_TYPE && type != FLC_HI15_TYPE)
    return "not an FLI or FLC animation";
  if (Fli_file_depth(type, Fli_le16(head + FLI_HEAD_AT_DEPTH)) == 0) return "a hi-colour depth that does not play";
  return nullptr;
}
