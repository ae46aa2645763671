// SPDX-License-Identifier: MIT
// The directory search of flictool check. Every directory that cannot be
// listed is a result of its own, so a tree is never called sound while part
// of it went unseen.
#include "check_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A name whose extension is .fli or .flc in any case. A name that is only a
// leading dot and the letters (".fli") has no extension.
bool AnimationName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot != 4) return false;
  char ext[3];
  for (int i = 0; i < 3; ++i) ext[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[dot + 1 + i])));
  return ext[0] == 'f' && ext[1] == 'l' && (ext[2] == 'i' || ext[2] == 'c');
}

CheckTarget Unreadable(const std::string &dir, const std::string &why) {
  CheckReport r;
  r.file = dir;
  r.problems.push_back({0, -1, check_kind::kUnreadable, why});
  return {dir, std::move(r)};
}

// The files and unreadable directories under `top`, sorted by name. Listed
// with readdir and the types it gives, since a large folder is listed
// before any file is checked.
std::vector<CheckTarget> Search(const std::string &top) {
  std::vector<std::string> files;
  std::vector<CheckTarget> unreadable;
  std::vector<std::string> dirs = {top};
  while (!dirs.empty()) {
    const std::string dir = std::move(dirs.back());
    dirs.pop_back();
    DIR *d = ::opendir(dir.c_str());
    if (d == nullptr) {
      unreadable.push_back(Unreadable(dir, std::strerror(errno)));
      continue;
    }
    const std::string prefix = dir.back() == '/' ? dir : dir + '/';
    for (;;) {
      errno = 0;
      const dirent *e = ::readdir(d);
      if (e == nullptr) {
        if (errno != 0) unreadable.push_back(Unreadable(dir, std::string("the listing stopped: ") + std::strerror(errno)));
        break;
      }
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = e->d_type;
      struct stat st;
      if (type == DT_UNKNOWN && ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = static_cast<unsigned char>(IFTODT(st.st_mode));  // 0 to 15
      std::string path = prefix;
      path += name;
      if (type == DT_LNK) {  // a link to a file counts, one to a directory is not followed
        if (AnimationName(name) && !(::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
          files.push_back(std::move(path));
      } else if (type == DT_DIR) {
        dirs.push_back(std::move(path));
      } else if (AnimationName(name)) {
        files.push_back(std::move(path));
      }
    }
    ::closedir(d);
  }
  std::sort(files.begin(), files.end());
  std::sort(unreadable.begin(), unreadable.end(),
            [](const CheckTarget &a, const CheckTarget &b) { return a.path < b.path; });
  std::vector<CheckTarget> found;
  found.reserve(files.size() + unreadable.size());
  auto u = unreadable.begin();
  for (std::string &f : files) {
    for (; u != unreadable.end() && u->path < f; ++u) found.push_back(std::move(*u));
    found.push_back({std::move(f), {}});
  }
  for (; u != unreadable.end(); ++u) found.push_back(std::move(*u));
  return found;
}

}  // namespace

std::vector<CheckTarget> CheckTargets(const std::vector<std::string> &paths, std::vector<std::string> &empty) {
  std::vector<CheckTarget> out;
  for (const std::string &p : paths) {
    std::error_code ec;
    if (!fs::is_directory(p, ec)) {
      out.push_back({p, {}});
      continue;
    }
    std::vector<CheckTarget> found = Search(p);
    if (found.empty()) empty.push_back(p);
    if (out.empty()) out = std::move(found);
    else std::move(found.begin(), found.end(), std::back_inserter(out));
  }
  return out;
}
