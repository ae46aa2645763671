// SPDX-License-Identifier: MIT
// flictool pack [--fli] [--speed MS] [--quantize] SOURCE OUT: an FLC or FLI
// from an unpacked folder (or plain PNG frames), or from an animated GIF.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "commands.h"
#include "folder.h"
#include "sound/sound_folder.h"
#include "gifread.h"
#include "output/output.h"

namespace {

bool EndsWith(const std::string &s, const char *tail) {
  size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// Whether OUT is, by any name, one of the files an unpacked folder is read
// from (a frame, ring.png, flic.json): writing it would destroy the source.
bool IsFolderSource(const std::string &folder, const std::string &out) {
  struct stat o;
  if (::stat(out.c_str(), &o) != 0) return false;
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string leaf = e.path().filename().string();
    unsigned n;
    int used = 0;
    bool read = leaf == "ring.png" || leaf == "flic.json" ||
                (std::sscanf(leaf.c_str(), "frame-%u.png%n", &n, &used) == 1 && leaf[size_t(used)] == '\0');
    struct stat s;
    if (read && ::stat(e.path().c_str(), &s) == 0 && s.st_dev == o.st_dev && s.st_ino == o.st_ino) return true;
  }
  return false;
}

std::string Parent(const std::string &p) {
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
}

// Whether OUT's file is, or would be made, in the folder itself, by any path
// to it: the symlinks OUT ends in are followed as the output follows them,
// and the folders compared by device and inode. Writing there changes what
// the next pack of the folder reads (a new frame, ring.png, flic.json).
bool InsideFolder(const std::string &folder, std::string out) {
  if (out == "-") return false;  // standard output
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(out.c_str(), to, sizeof to - 1);
    if (n < 0) break;
    to[n] = '\0';
    out = to[0] == '/' ? std::string(to) : Parent(out) + "/" + to;
  }
  struct stat d, o;
  return ::stat(folder.c_str(), &d) == 0 && ::stat(Parent(out).c_str(), &o) == 0 && d.st_dev == o.st_dev &&
         d.st_ino == o.st_ino;
}

}  // namespace

int CmdPack(int argc, char **argv) {
  PackOptions opt;
  int i = 0;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::strcmp(argv[i], "--fli") == 0) {
      opt.fli = true;
    } else if (std::strcmp(argv[i], "--quantize") == 0) {
      opt.quantize = true;
    } else if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc) {
      char *end = nullptr;
      errno = 0;
      long ms = std::strtol(argv[++i], &end, 10);
      if (*argv[i] < '0' || *argv[i] > '9' || *end != '\0' || errno != 0 || ms > 0x7FFFFFFF)
        return UsageError("--speed takes a number of milliseconds");
      opt.speedMs = static_cast<int32_t>(ms);
    } else {
      return UsageError("pack takes [--fli] [--speed MS] [--quantize] SOURCE OUT");
    }
  }
  if (argc - i != 2) return UsageError("pack takes [--fli] [--speed MS] [--quantize] SOURCE OUT");
  const std::string source = argv[i], out = argv[i + 1];
  if (EndsWith(out, ".fli")) opt.fli = true;
  struct stat st;
  if (::stat(source.c_str(), &st) != 0) {
    std::fprintf(stderr, "flictool: %s: %s\n", source.c_str(), std::strerror(errno));
    return 2;
  }
  if (S_ISDIR(st.st_mode) && IsFolderSource(source, out)) {
    std::fprintf(stderr, "flictool: %s: the output is the input file; nothing written\n", out.c_str());
    return 2;
  }
  if (S_ISDIR(st.st_mode) && InsideFolder(source, out)) {
    std::fprintf(stderr, "flictool: %s: inside the folder %s that pack reads; nothing written\n", out.c_str(),
                 source.c_str());
    return 2;
  }
  FlicSource src;
  std::unique_ptr<FrameSource> frames = S_ISDIR(st.st_mode) ? ReadFolder(source, opt, src) : ReadGif(source, opt, src);
  if (frames == nullptr) return 2;
  Bytes file;
  std::string error;
  if (!EncodeFlic(src, *frames, file, &error)) {
    if (!error.empty()) std::fprintf(stderr, "flictool: %s: %s\n", source.c_str(), error.c_str());
    return 2;
  }
  if (S_ISDIR(st.st_mode) && !PackSound(source, file)) return 2;
  OutputFile o;
  if (!OutputOpen(o, out.c_str(), S_ISDIR(st.st_mode) ? nullptr : source.c_str())) return o.status;
  return OutputCommit(o, file.data(), file.size()) ? 0 : 1;
}
