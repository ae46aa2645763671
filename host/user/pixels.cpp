// SPDX-License-Identifier: MIT
#include "pixels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace host::detail {

PixelBuffer::PixelBuffer(size_t count, bool shared) : size_(count) {
  if (count == 0) return;
  const size_t bytes = count * sizeof(uint32_t);
  if (shared) {
    int fd = memfd_create("kavrel-client", MFD_CLOEXEC);
    if (fd >= 0 && ftruncate(fd, off_t(bytes)) == 0) {
      void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (p != MAP_FAILED) {
        data_ = static_cast<uint32_t *>(p);  // a new file reads as zeros
        fd_ = fd;
        return;
      }
    }
    if (fd >= 0) close(fd);
  }
  // Whole cache lines: rows of a width that is a multiple of 16 pixels are
  // then written in aligned 64-byte stores.
  data_ = new (std::align_val_t(64)) uint32_t[count]();
}

PixelBuffer::~PixelBuffer() {
  if (fd_ >= 0) {
    munmap(data_, size_ * sizeof(uint32_t));
    close(fd_);
  } else {
    operator delete[](data_, std::align_val_t(64));
  }
}

}  // namespace host::detail
