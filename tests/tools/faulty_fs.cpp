// SPDX-License-Identifier: MIT
// A file system of one read-only file, /a.fli, with the bytes of SOURCE:
// every read that touches the 4 KB at BAD (a multiple of 4096) fails with
// EIO, as a disk with an unreadable region does.
//   faulty_fs SOURCE MOUNTPOINT BAD
// Runs in the foreground until the file system is unmounted.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<char> data;
off_t bad = 0;

int GetAttr(const char *path, struct stat *st, fuse_file_info *) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
  } else if (std::strcmp(path, "/a.fli") == 0) {
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(data.size());
  } else {
    return -ENOENT;
  }
  return 0;
}

int Read(const char *, char *buf, size_t n, off_t at, fuse_file_info *) {
  const off_t size = static_cast<off_t>(data.size());
  if (at >= size) return 0;
  if (at + static_cast<off_t>(n) > size) n = static_cast<size_t>(size - at);
  if (at < bad + 4096 && at + static_cast<off_t>(n) > bad) return -EIO;
  std::memcpy(buf, data.data() + at, n);
  return static_cast<int>(n);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  data.assign(std::istreambuf_iterator<char>(in), {});
  bad = std::atoll(argv[3]);
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.read = Read;
  char foreground[] = "-f", single[] = "-s";
  char *args[] = {argv[0], foreground, single, argv[2], nullptr};
  return fuse_main(4, args, &ops, nullptr);
}
