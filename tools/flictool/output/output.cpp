// SPDX-License-Identifier: MIT
#include "output.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output_names.h"

bool gOutputUnnamed = true;
const char *gOutputProgram = "flictool";

namespace {

bool SameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool Fail(OutputFile &o, int err) {
  std::fprintf(stderr, "%s: %s: %s\n", gOutputProgram, o.name.c_str(), std::strerror(err));
  OutputDiscard(o);
  return false;
}

// The descriptor that dir/leaf names when dir is this process's folder of
// descriptors (/proc/self/fd, where /dev/fd leads), else -1.
int DescriptorNamed(const std::string &dir, const std::string &leaf) {
  if (leaf.empty() || leaf.size() > 9 || leaf.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  struct stat d, own;
  if (::stat(dir.c_str(), &d) != 0) return -1;
  for (const char *fds : {"/proc/self/fd", "/proc/thread-self/fd"})
    if (::stat(fds, &own) == 0 && SameFile(d, own)) return std::atoi(leaf.c_str());
  return -1;
}

void Split(const std::string &p, std::string &dir, std::string &leaf) {
  size_t slash = p.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  leaf = slash == std::string::npos ? p : p.substr(slash + 1);
}

// Where writing to a name goes: a descriptor of this process, or a file
// that is no symlink (and may not exist yet): leaf in the folder dir.
struct Target {
  int fd = -1;
  std::string dir, leaf;
};

// Follows the symlinks the name ends in, as opening it would, but stops at
// a descriptor link and goes on past a dangling link to the name it points
// to. Returns 0 or an errno value.
int Resolve(const char *name, Target &t) {
  if (std::strcmp(name, "-") == 0) {
    t.fd = 1;
    return 0;
  }
  std::string p = name;
  if (p.empty()) return ENOENT;
  for (int hops = 0; hops < 40; ++hops) {
    Split(p, t.dir, t.leaf);
    if (t.leaf.empty()) return EISDIR;  // "out/" names a folder
    if ((t.fd = DescriptorNamed(t.dir, t.leaf)) >= 0) return 0;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    char to[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), to, sizeof to - 1);
    if (n < 0) return errno;
    to[n] = '\0';
    p = to[0] == '/' ? std::string(to) : t.dir + "/" + to;
  }
  return ELOOP;
}

bool IsInput(const struct stat &out, const char *input) {
  struct stat in;
  return input != nullptr && ::stat(input, &in) == 0 && SameFile(in, out);
}

bool WriteAll(int fd, const uint8_t *data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The new file takes over the owner and permission bits of the file it
// replaces; set-id bits only where the owner could be kept too.
void KeepAttributes(const OutputFile &o) {
  struct stat st;
  if (::fstatat(o.dir, o.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
    return;
  mode_t mode = st.st_mode & 07777;
  if (::fchown(o.fd, st.st_uid, st.st_gid) != 0) mode &= ~mode_t(S_ISUID | S_ISGID);
  (void)::fchmod(o.fd, mode);
}

}  // namespace

bool OutputOpen(OutputFile &o, const char *path, const char *input) {
  o = OutputFile{};
  o.name = path;
  Target t;
  if (int err = Resolve(path, t)) return Fail(o, err);
  const std::string full = t.dir + "/" + t.leaf;
  struct stat st;
  bool exists = t.fd >= 0 ? ::fstat(t.fd, &st) == 0 : ::stat(full.c_str(), &st) == 0;
  if (!exists && (t.fd >= 0 || errno != ENOENT)) return Fail(o, errno);
  if (exists && IsInput(st, input)) {
    std::fprintf(stderr, "%s: %s: the output is the input file; nothing written\n", gOutputProgram, path);
    o.status = 2;
    return false;
  }
  if (exists && S_ISDIR(st.st_mode)) return Fail(o, EISDIR);
  if (t.fd >= 0) {
    // The descriptor itself, so that its position and append mode hold.
    o.fd = ::fcntl(t.fd, F_DUPFD_CLOEXEC, 3);
    return o.fd >= 0 || Fail(o, errno);
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or pipe is written as it is: a file put in its place would
    // take its name.
    o.fd = ::open(full.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return o.fd >= 0 || Fail(o, errno);
  }
  o.leaf = t.leaf;
  o.dir = ::open(t.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (o.dir < 0) return Fail(o, errno);
  // An unnamed file leaves nothing behind however the process ends; it is
  // linked in through /proc, so it needs /proc.
  if (gOutputUnnamed && ::access("/proc/self/fd", X_OK) == 0) {
    o.fd = ::openat(o.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    o.unnamed = o.fd >= 0;
  }
  if (o.fd < 0) o.fd = CreateNamed(o.dir, o.leaf, &o.slot);
  return o.fd >= 0 || Fail(o, errno);
}

bool OutputCommit(OutputFile &o, const uint8_t *data, size_t size) {
  if (!WriteAll(o.fd, data, size)) return Fail(o, errno);
  if (o.dir >= 0) KeepAttributes(o);
  if (o.unnamed && !LinkNamed(o.fd, o.dir, o.leaf, &o.slot)) return Fail(o, errno);
  const int fd = o.fd;
  o.fd = -1;
  if (::close(fd) != 0) return Fail(o, errno);
  if (o.dir < 0) return true;
  if (!RenameHeld(&o.slot, o.leaf)) return Fail(o, errno);
  ::close(o.dir);
  o.dir = -1;
  return true;
}

void OutputDiscard(OutputFile &o) {
  if (o.fd >= 0) ::close(o.fd);
  o.fd = -1;
  RemoveHeld(&o.slot);
  if (o.dir >= 0) ::close(o.dir);
  o.dir = -1;
}
