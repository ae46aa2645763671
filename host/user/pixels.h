// SPDX-License-Identifier: MIT
// A window's client pixels, zeroed when made: on the heap, or in shared
// memory whose file descriptor the backend may hand to a display server so
// that it reads the pixels where they lie (see ClientPixels::fd).
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>

namespace host::detail {

class PixelBuffer {
 public:
  PixelBuffer() = default;
  // count pixels; in shared memory when shared is set and the system gives
  // it, otherwise on the heap.
  PixelBuffer(size_t count, bool shared);
  PixelBuffer(PixelBuffer &&o) noexcept { swap(o); }
  PixelBuffer &operator=(PixelBuffer &&o) noexcept {
    PixelBuffer(std::move(o)).swap(*this);
    return *this;
  }
  PixelBuffer(const PixelBuffer &) = delete;
  PixelBuffer &operator=(const PixelBuffer &) = delete;
  ~PixelBuffer();

  void swap(PixelBuffer &o) noexcept {
    std::swap(data_, o.data_), std::swap(size_, o.size_), std::swap(fd_, o.fd_);
  }
  uint32_t *data() { return data_; }
  const uint32_t *data() const { return data_; }
  uint32_t &operator[](size_t i) { return data_[i]; }
  int fd() const { return fd_; }  // -1 on the heap

 private:
  uint32_t *data_ = nullptr;
  size_t size_ = 0;
  int fd_ = -1;
};

}  // namespace host::detail
