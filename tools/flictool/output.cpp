#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(OutputFile &o, const std::string &what, int err) {
  std::fprintf(stderr, "flictool: %s: %s\n", what.c_str(), std::strerror(err));
  OutputDiscard(o);
  return false;
}

}  // namespace

bool OutputOpen(OutputFile &o, const char *path) {
  o = OutputFile{};
  o.name = path;
  o.path = path;
  struct stat st;
  const bool exists = ::stat(path, &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return Fail(o, o.name, EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or pipe (/dev/stdout, /dev/null) is written as it is: there is
    // no file to replace, and a file renamed over it would take its place.
    o.fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (o.fd < 0) return Fail(o, o.name, errno);
    return true;
  }
  // A link to a file: the file it names is replaced, not the link.
  if (char *real = ::realpath(path, nullptr)) {
    o.path = real;
    std::free(real);
  }
  // The pid keeps two flictools writing the same name apart; O_EXCL never
  // takes over a file that exists.
  std::string temp = o.path + ".part-" + std::to_string(::getpid());
  o.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (o.fd < 0) return Fail(o, o.name, errno);
  o.temp = temp;
  return true;
}

bool OutputCommit(OutputFile &o, const uint8_t *data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(o.fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(o, o.name, errno);
    data += n;
    size -= static_cast<size_t>(n);
  }
  int fd = o.fd;
  o.fd = -1;
  if (::close(fd) != 0) return Fail(o, o.name, errno);
  if (o.temp.empty()) return true;
  if (::rename(o.temp.c_str(), o.path.c_str()) != 0) return Fail(o, o.name, errno);
  o.temp.clear();
  return true;
}

void OutputDiscard(OutputFile &o) {
  if (o.fd >= 0) ::close(o.fd);
  o.fd = -1;
  if (!o.temp.empty()) ::unlink(o.temp.c_str());
  o.temp.clear();
}
