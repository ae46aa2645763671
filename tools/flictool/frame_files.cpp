// SPDX-License-Identifier: MIT
#include "frame_files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Makes the folder and those above it that are missing, as mkdir -p does.
bool MakeFolders(const std::string &dir) {
  for (size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

// frame-, one or more digits, .png
bool IsFrameName(const char *name) {
  if (std::strncmp(name, "frame-", 6) != 0) return false;
  const char *p = name + 6;
  const char *digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  return p > digits && std::strcmp(p, ".png") == 0;
}

// The frame files in the folder, or false after one line.
bool ListFrames(int folder, const char *dir, std::vector<std::string> &names) {
  int fd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR *d = fd < 0 ? nullptr : ::fdopendir(fd);
  if (d == nullptr) {
    std::fprintf(stderr, "flictool: %s: %s\n", dir, std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  while (struct dirent *e = ::readdir(d))
    if (IsFrameName(e->d_name)) names.emplace_back(e->d_name);
  ::closedir(d);
  return true;
}

// Removes the frame files in the folder; 0, or 2 when one is the input (and
// then none is removed), or 1 on an error, after one line.
int RemoveFrames(int folder, const char *dir, const char *input) {
  std::vector<std::string> names;
  if (!ListFrames(folder, dir, names)) return 1;
  struct stat in, st;
  if (::stat(input, &in) == 0)
    for (const std::string &name : names)
      if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          st.st_dev == in.st_dev && st.st_ino == in.st_ino) {
        std::fprintf(stderr, "flictool: %s/%s: is the input file; nothing written\n", dir,
                     name.c_str());
        return 2;
      }
  for (const std::string &name : names)
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
      std::fprintf(stderr, "flictool: %s/%s: %s\n", dir, name.c_str(), std::strerror(errno));
      return 1;
    }
  return 0;
}

}  // namespace

int FrameFolderOpen(const char *dir, const char *input, int *status) {
  *status = 1;
  int folder = -1;
  if (!MakeFolders(dir) || (folder = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
    std::fprintf(stderr, "flictool: %s: %s\n", dir, std::strerror(errno));
    return -1;
  }
  if ((*status = RemoveFrames(folder, dir, input)) != 0) {
    ::close(folder);
    return -1;
  }
  return folder;
}

std::FILE *FrameFileCreate(int folder, unsigned long n) {
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "frame-%04lu.png", n);
  int fd = ::openat(folder, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE *f = ::fdopen(fd, "wb");
  if (f == nullptr) ::close(fd);
  return f;
}
