// SPDX-License-Identifier: MIT
// Finding the regular files of a folder, one name a call, and the absolute
// name of a file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos.h"

uint16_t DosFindFirst(const char *folder, DOSFIND *find) {
  find->dir = nullptr;
  find->name[0] = '\0';
  DIR *dir = opendir(folder && *folder ? folder : ".");
  if (dir == nullptr) return static_cast<uint16_t>(errno ? errno : ENOENT);
  find->dir = dir;
  return DosFindNext(find);
}

uint16_t DosFindNext(DOSFIND *find) {
  DIR *dir = static_cast<DIR *>(find->dir);
  if (dir == nullptr) return ENOENT;
  for (;;) {
    errno = 0;
    const dirent *e = readdir(dir);
    if (e == nullptr) {
      int err = errno ? errno : ENOENT;
      DosFindClose(find);
      return static_cast<uint16_t>(err);
    }
    size_t n = std::strlen(e->d_name);
    if (n >= DOS_FIND_NAME) continue;
    // No blocking: a FIFO is only looked at, never opened.
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    std::memcpy(find->name, e->d_name, n + 1);
    return 0;
  }
}

void DosFindClose(DOSFIND *find) {
  if (find->dir != nullptr) closedir(static_cast<DIR *>(find->dir));
  find->dir = nullptr;
}

uint16_t DosTrueName(const char *path, char *out, size_t size) {
  char *full = realpath(path, nullptr);
  if (full == nullptr) return static_cast<uint16_t>(errno ? errno : ENOENT);
  size_t n = std::strlen(full);
  uint16_t error = n < size ? 0 : ERANGE;
  if (error == 0) std::memcpy(out, full, n + 1);
  std::free(full);
  return error;
}
