// DOS file services mapped onto host file descriptors.
#include "dos.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
unsigned long readCalls = 0;

// Falls back to EIO when errno is 0, since callers take a return of 0 as success.
uint16_t ErrorCode() { return static_cast<uint16_t>(errno ? errno : EIO); }
}  // namespace

uint16_t DosOpen(const char *path, uint8_t, int16_t *handle) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorCode();
  // The descriptor is closed here because the caller gets no handle to close it with.
  if (fd > INT16_MAX) {  // does not fit a DOS handle
    ::close(fd);
    return EMFILE;
  }
  *handle = static_cast<int16_t>(fd);
  return 0;
}

uint16_t DosRead(int16_t handle, void *buf, uint16_t count, uint16_t *delivered) {
  // Counted once per call, outside the loop, so retries after a signal add nothing.
  ++readCalls;
  *delivered = 0;
  ssize_t n;
  do {
    n = ::read(handle, buf, count);
  } while (n < 0 && errno == EINTR);
  // Past this check n is 0 (end of file) to count, so it fits 16 bits.
  if (n < 0) return ErrorCode();
  *delivered = static_cast<uint16_t>(n);
  return 0;
}

uint16_t DosClose(int16_t handle) { return ::close(handle) == 0 ? 0 : ErrorCode(); }

uint16_t DosMoveFilePointer(int16_t handle, uint8_t origin, uint16_t cx, uint16_t dx,
                            uint16_t *newDx, uint16_t *newAx) {
  if (origin > 2) return EINVAL;
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // cx is the high half and the result is signed: cx 0xFFFF with dx 0xFFFE moves by -2.
  int32_t offset = static_cast<int32_t>((static_cast<uint32_t>(cx) << 16) | dx);
  off_t pos = ::lseek(handle, offset, whence[origin]);
  if (pos < 0) return ErrorCode();
  if (pos > INT32_MAX) return EOVERFLOW;
  *newDx = static_cast<uint16_t>(static_cast<uint32_t>(pos) >> 16);
  *newAx = static_cast<uint16_t>(pos & 0xFFFF);
  return 0;
}

namespace host {
unsigned long DosReadCalls() { return readCalls; }
}  // namespace host
