// SPDX-License-Identifier: MIT
#include "check_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {
// A window's buffer kept for the next one: a worker checks file after file,
// and a fresh buffer of this size would be mapped and faulted in each time.
std::unique_ptr<uint8_t[]> spare;
size_t spareBytes = 0;
}  // namespace

FileWindow::FileWindow(const std::string &path, size_t bytes) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = "not a regular file";
    return;
  }
  size_ = st.st_size;
  cap_ = static_cast<size_t>(std::min<int64_t>(size_, static_cast<int64_t>(bytes)));
  Reserve(cap_);
}

FileWindow::~FileWindow() {
  if (fd_ >= 0) ::close(fd_);
  if (buf_ && bufBytes_ > spareBytes) {  // the next file's window, without a new allocation
    spare = std::move(buf_);
    spareBytes = bufBytes_;
  }
}

// A buffer of at least n bytes, keeping the window's bytes. Not cleared:
// reads fill it.
void FileWindow::Reserve(size_t n) {
  if (buf_ && bufBytes_ >= n) return;
  std::unique_ptr<uint8_t[]> b;
  size_t bytes = n ? n : 1;
  if (spare && spareBytes >= n) {
    b = std::move(spare);
    bytes = std::exchange(spareBytes, 0);
  } else {
    b.reset(new uint8_t[bytes]);
  }
  if (len_ > 0) std::memcpy(b.get(), buf_.get(), len_);
  buf_ = std::move(b);
  bufBytes_ = bytes;
}

const uint8_t *FileWindow::Need(int64_t at, size_t n) {
  if (!error_.empty()) return nullptr;
  const int64_t end = std::max(at, std::min(at + static_cast<int64_t>(n), size_));
  if (at >= start_ && end <= start_ + static_cast<int64_t>(len_)) return buf_.get() + (at - start_);
  // Keep what the window holds from `at` on, and fill the rest of it.
  size_t keep = 0;
  if (at >= start_ && at < start_ + static_cast<int64_t>(len_)) {
    keep = static_cast<size_t>(start_ + static_cast<int64_t>(len_) - at);
    std::memmove(buf_.get(), buf_.get() + (at - start_), keep);
  }
  start_ = at;
  len_ = keep;
  if (static_cast<size_t>(end - at) > cap_) {  // more than the window holds: it grows
    cap_ = static_cast<size_t>(end - at);
    Reserve(cap_);
  }
  const size_t want = static_cast<size_t>(std::clamp<int64_t>(size_ - at, 0, static_cast<int64_t>(cap_)));
  while (len_ < want) {
    ssize_t got = ::pread(fd_, buf_.get() + len_, want - len_, start_ + static_cast<int64_t>(len_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error_ = got < 0 ? std::strerror(errno) : "the file became shorter while it was read";
      return nullptr;
    }
    len_ += static_cast<size_t>(got);
  }
  return buf_.get();
}
