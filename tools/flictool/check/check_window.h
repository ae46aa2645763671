// SPDX-License-Identifier: MIT
// The bytes of a file being checked, seen through a window that only moves
// forward, as the frames are read: a file of any size is checked in a buffer
// of at most kBytes, and a frame's bytes are still in the cache when the
// ring-frame play decodes them right after the walk has looked at them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "flic/decode/fli.h"

class FileWindow {
 public:
  static constexpr size_t kBytes = 512 * 1024;
  // What one frame of a classic size needs at once: its header and the
  // classic frame buffer. A larger frame (flic/decode/frame_bound.h) grows the window.
  static constexpr size_t kMostNeeded = 16 + FLI_FRAME_BUFFER_SIZE;
  static_assert(kMostNeeded <= kBytes);

  // Opens `path` without blocking, if it is a regular file; else error()
  // says why. `bytes` is the window's size; it grows to hold what one call
  // needs. (Tests make it small to move it at every frame.)
  explicit FileWindow(const std::string &path, size_t bytes = kBytes);
  ~FileWindow();
  FileWindow(const FileWindow &) = delete;
  FileWindow &operator=(const FileWindow &) = delete;

  // Empty while the file is open and every read of it worked.
  const std::string &error() const { return error_; }
  // The file's size when it was opened.
  int64_t size() const { return size_; }

  // Makes the bytes [at, at + n) present, as far as the file reaches, and
  // returns a pointer to the byte at `at`. The window moves forward: bytes
  // before `at` are let go. Null after a read error (error() says why); any
  // pointer from an earlier call may be stale afterwards.
  const uint8_t *Need(int64_t at, size_t n);

  // What the window holds now: length() bytes from file offset start().
  const uint8_t *data() const { return buf_.get(); }
  int64_t start() const { return start_; }
  size_t length() const { return len_; }

 private:
  void Reserve(size_t n);

  int fd_ = -1;
  int64_t size_ = 0;
  std::string error_;
  std::unique_ptr<uint8_t[]> buf_;
  size_t bufBytes_ = 0;  // the buffer's size
  size_t cap_ = 0;       // the window's, at most that
  int64_t start_ = 0;
  size_t len_ = 0;
};
