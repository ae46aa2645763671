// SPDX-License-Identifier: MIT
// DOS file services mapped onto host file descriptors, with a read-ahead
// buffer per open handle so that a run of small reads costs few system calls.
#include "dos.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <unordered_map>

#include "host/testing.h"

namespace {
unsigned long readCalls = 0;
unsigned long hostReads = 0;
unsigned long failAfter = 0;
uint16_t failCode = 0;

uint16_t ErrorCode() { return static_cast<uint16_t>(errno ? errno : EIO); }

constexpr size_t kAheadSize = 64 * 1024;

// What has been read from the descriptor but not yet delivered. The
// descriptor stands at `hostPos`; the DOS position is hostPos - (len - pos).
struct ReadAhead {
  std::unique_ptr<uint8_t[]> buf;
  uint32_t pos = 0;
  uint32_t len = 0;
  int64_t hostPos = 0;

  int64_t DosPos() const { return hostPos - (len - pos); }
};

std::unordered_map<int16_t, ReadAhead> aheads;

ssize_t HostRead(int fd, struct iovec *iov, int n) {
  ssize_t r;
  do {
    ++hostReads;
    r = ::readv(fd, iov, n);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Reads until `count` bytes have arrived or the file ends.
uint16_t ReadThrough(ReadAhead *a, int16_t handle, uint8_t *dst, uint16_t count, uint16_t *delivered) {
  uint32_t got = 0;
  if (a != nullptr && a->pos < a->len) {
    uint32_t n = a->len - a->pos < count ? a->len - a->pos : count;
    std::memcpy(dst, a->buf.get() + a->pos, n);
    a->pos += n;
    got = n;
  }
  while (got < count) {
    if (a != nullptr) a->pos = a->len = 0;  // all delivered: the buffer starts afresh
    struct iovec iov[2] = {{dst + got, count - got}, {nullptr, 0}};
    if (a != nullptr) {
      if (!a->buf) a->buf = std::make_unique<uint8_t[]>(kAheadSize);
      iov[1] = {a->buf.get(), kAheadSize};
    }
    ssize_t n = HostRead(handle, iov, a != nullptr ? 2 : 1);
    if (n < 0) {
      *delivered = static_cast<uint16_t>(got);
      return ErrorCode();
    }
    if (n == 0) break;  // end of file
    if (a != nullptr) a->hostPos += n;
    if (static_cast<uint32_t>(n) <= count - got) {
      got += static_cast<uint32_t>(n);
    } else {
      a->pos = 0;
      a->len = static_cast<uint32_t>(n) - (count - got);
      got = count;
    }
  }
  *delivered = static_cast<uint16_t>(got);
  return 0;
}

}  // namespace

// Only regular files are opened. The open does not block, so a FIFO that
// nobody writes, or a device, is refused at once instead of hanging.
uint16_t DosOpen(const char *path, uint8_t, int16_t *handle) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ErrorCode();
  struct stat st;
  uint16_t refused = 0;
  if (::fstat(fd, &st) != 0)
    refused = ErrorCode();
  else if (S_ISDIR(st.st_mode))
    refused = EISDIR;
  else if (!S_ISREG(st.st_mode))
    refused = ENODEV;  // FIFO, socket or device
  if (refused != 0) {
    ::close(fd);
    return refused;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (fd > INT16_MAX) {  // does not fit a DOS handle
    ::close(fd);
    return EMFILE;
  }
  *handle = static_cast<int16_t>(fd);
  aheads[*handle] = ReadAhead{};
  return 0;
}

uint16_t DosRead(int16_t handle, void *buf, uint16_t count, uint16_t *delivered) {
  ++readCalls;
  *delivered = 0;
  if (failCode != 0) {
    if (failAfter == 0) return failCode;
    --failAfter;
  }
  if (handle < 0) return EBADF;  // never a descriptor
  auto it = aheads.find(handle);
  return ReadThrough(it != aheads.end() ? &it->second : nullptr, handle, static_cast<uint8_t *>(buf), count,
                     delivered);
}

uint16_t DosClose(int16_t handle) {
  if (handle < 0) return EBADF;
  aheads.erase(handle);
  return ::close(handle) == 0 ? 0 : ErrorCode();
}

uint16_t DosMoveFilePointer(int16_t handle, uint8_t origin, uint16_t cx, uint16_t dx,
                            uint16_t *newDx, uint16_t *newAx) {
  if (origin > 2) return EINVAL;
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  int32_t offset = static_cast<int32_t>((static_cast<uint32_t>(cx) << 16) | dx);
  off_t pos;
  if (handle < 0) return EBADF;
  auto it = aheads.find(handle);
  if (it == aheads.end()) {
    pos = ::lseek(handle, offset, whence[origin]);
    if (pos < 0) return ErrorCode();
  } else {
    ReadAhead &a = it->second;
    int64_t target = origin == 0 ? offset : a.DosPos() + offset;
    if (origin != 2 && target >= a.hostPos - a.len && target <= a.hostPos) {
      a.pos = static_cast<uint32_t>(target - (a.hostPos - a.len));  // inside what is buffered
      pos = static_cast<off_t>(target);
    } else {
      if (origin == 1 && target < 0) return EINVAL;
      pos = origin == 2 ? ::lseek(handle, offset, SEEK_END) : ::lseek(handle, static_cast<off_t>(target), SEEK_SET);
      if (pos < 0) return ErrorCode();
      a.hostPos = pos;
      a.pos = a.len = 0;
    }
  }
  if (pos > INT32_MAX) return EOVERFLOW;
  *newDx = static_cast<uint16_t>(static_cast<uint32_t>(pos) >> 16);
  *newAx = static_cast<uint16_t>(pos & 0xFFFF);
  return 0;
}

namespace host {
unsigned long DosReadCalls() { return readCalls; }
unsigned long HostReadCalls() { return hostReads; }
void FailDosReads(unsigned long after, uint16_t code) {
  failAfter = after;
  failCode = code;
}
}  // namespace host
