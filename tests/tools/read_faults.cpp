// SPDX-License-Identifier: MIT
// Preloaded into flictool by the conversion tests to make reads fail or lag
// where no disk would oblige: files are never mapped (so frames come through
// the DOS reads); every read(), readv() or pread() fails with EIO once the process has
// been given KAVREL_FAIL_READ_AFTER bytes in all, and each one waits
// KAVREL_READ_DELAY_MS milliseconds first.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

long long Number(const char *name) {
  const char *v = std::getenv(name);
  return v != nullptr ? std::atoll(v) : -1;
}

long long Limit() {
  static const long long limit = Number("KAVREL_FAIL_READ_AFTER");
  return limit;
}

long long done = 0;

bool Failing() {
  static const long long delay_ms = Number("KAVREL_READ_DELAY_MS");
  if (delay_ms > 0) ::usleep(static_cast<useconds_t>(delay_ms * 1000));
  if (Limit() < 0 || done < Limit()) return false;
  errno = EIO;
  return true;
}

}  // namespace

extern "C" void *mmap(void *addr, size_t len, int prot, int flags, int fd, off_t off) {
  using Mmap = void *(*)(void *, size_t, int, int, int, off_t);
  static const Mmap real = reinterpret_cast<Mmap>(dlsym(RTLD_NEXT, "mmap"));
  if (fd >= 0 && (prot & PROT_WRITE) == 0) {  // flictool's mapping of an input file
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return real(addr, len, prot, flags, fd, off);
}

extern "C" ssize_t read(int fd, void *buf, size_t n) {
  using Read = ssize_t (*)(int, void *, size_t);
  static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  if (Failing()) return -1;
  const ssize_t got = real(fd, buf, n);
  if (got > 0) done += got;
  return got;
}

extern "C" ssize_t readv(int fd, const struct iovec *iov, int n) {
  using Readv = ssize_t (*)(int, const struct iovec *, int);
  static const Readv real = reinterpret_cast<Readv>(dlsym(RTLD_NEXT, "readv"));
  if (Failing()) return -1;
  const ssize_t got = real(fd, iov, n);
  if (got > 0) done += got;
  return got;
}

extern "C" ssize_t pread(int fd, void *buf, size_t n, off_t off) {
  using Pread = ssize_t (*)(int, void *, size_t, off_t);
  static const Pread real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread"));
  if (Failing()) return -1;
  const ssize_t got = real(fd, buf, n, off);
  if (got > 0) done += got;
  return got;
}

extern "C" ssize_t pread64(int fd, void *buf, size_t n, off_t off) { return pread(fd, buf, n, off); }
