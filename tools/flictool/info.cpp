// flictool info: the file header, then every frame found by walking the
// frame headers from the first frame to the end of the file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "flic/play/playback.h"

namespace {

// Reads n bytes at `at`; false with errno set on a read error, or to 0 when
// the file ends first (it was cut meanwhile).
bool ReadAt(int fd, void *buf, size_t n, int64_t at) {
  auto *p = static_cast<char *>(buf);
  while (n > 0) {
    ssize_t got = ::pread(fd, p, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) errno = 0;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
    at += got;
  }
  return true;
}

// Says on stderr that the read at `at` failed (errno 0: the file ended).
void ReadFailed(const char *name, int64_t at) {
  std::fflush(stdout);  // what was read stays before the line
  std::fprintf(stderr, "flictool: %s: can't read offset %lld: %s\n", name, static_cast<long long>(at),
               errno != 0 ? std::strerror(errno) : "the file ended while it was read");
}

// The chunks of the body [start, end) as "NAME(type) size, ...", stopping at
// a chunk header that does not fit or a size below 6, as the decoder does.
// False on a read error, said on stderr.
bool ChunkList(const char *name, int fd, int64_t start, int64_t end, int16_t count, std::string &out) {
  out.clear();
  int64_t at = start;
  int found = 0;
  for (; found < count && at + FLI_CHUNK_HEAD_SIZE <= end; ++found) {
    Fli_chunk c;
    if (!ReadAt(fd, &c, sizeof c, at)) {
      ReadFailed(name, at);
      return false;
    }
    char item[64];
    std::snprintf(item, sizeof item, "%s%s(%d) %ld", found ? ", " : ": ", Fli_chunk_name(c.type),
                  c.type, static_cast<long>(c.size));
    out += item;
    if (c.size < FLI_CHUNK_HEAD_SIZE) {
      ++found;
      break;
    }
    at += c.size;
  }
  if (found < count) out += " (" + std::to_string(count - found) + " more not in the body)";
  return true;
}

}  // namespace

int CmdInfo(int argc, char **argv) {
  if (argc != 1) return UsageError("info takes one FILE");
  const char *name = argv[0];
  if (const char *why = CheckAnimationFile(name)) {
    std::fprintf(stderr, "flictool: %s: %s\n", name, why);
    return 1;
  }
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::fprintf(stderr, "flictool: %s: %s\n", name, std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return 1;
  }
  const int64_t file_size = st.st_size;
  Fli_head h{};  // a header cut short by the end of the file reads as zeros
  if (!ReadAt(fd, &h, static_cast<size_t>(file_size < FLI_HEAD_SIZE ? file_size : FLI_HEAD_SIZE), 0)) {
    ReadFailed(name, 0);
    ::close(fd);
    return 1;
  }
  bool flc = h.type == FLC_TYPE;
  std::printf("type 0x%04x %s\nframes %u\nwidth %u\nheight %u\nspeed %ld\noframe1 %ld\n", h.type,
              flc ? "FLC" : "FLI", h.frame_count, h.width, h.height, static_cast<long>(h.speed),
              static_cast<long>(h.oframe1));

  if (flc && h.oframe1 > FLI_HEAD_SIZE)
    std::printf("prefix offset %d size %ld (not read)\n", FLI_HEAD_SIZE, static_cast<long>(h.oframe1) - FLI_HEAD_SIZE);

  // Every step moves on by at least a frame header, so the walk ends.
  int64_t at = flc ? static_cast<int64_t>(h.oframe1) : FLI_HEAD_SIZE;
  long n = 0;
  while (at >= 0 && at + FLI_FRAME_HEAD_SIZE <= file_size) {
    Fli_frame f{};
    std::string chunks;
    bool read = ReadAt(fd, &f, sizeof f, at);
    if (!read) ReadFailed(name, at);
    const int64_t end = at + f.size;
    if (read && f.size >= FLI_FRAME_HEAD_SIZE)
      read = ChunkList(name, fd, at + FLI_FRAME_HEAD_SIZE, end < file_size ? end : file_size, f.chunks, chunks);
    if (!read) {
      ::close(fd);
      return 1;
    }
    ++n;
    if (f.size >= FLI_FRAME_HEAD_SIZE) {
      if (end > file_size) chunks += " (frame runs past the end of the file)";
    } else {
      chunks = " (size below 16: an empty frame)";
    }
    // A frame's own delay (the word at offset 8) only where it is set.
    const uint16_t delay = Fli_frame_delay(&f);
    const std::string own = delay != 0 ? " delay " + std::to_string(delay) + " ms" : "";
    std::printf("frame %ld offset %lld size %ld type 0x%04x chunks %d%s%s\n", n,
                static_cast<long long>(at), static_cast<long>(f.size), f.type, f.chunks, own.c_str(),
                chunks.c_str());
    at += f.size > FLI_FRAME_HEAD_SIZE ? f.size : FLI_FRAME_HEAD_SIZE;
  }
  int64_t rest = at >= 0 && at < file_size ? file_size - at : 0;
  std::printf("%ld frames in the file, %lld bytes after the last\n", n,
              static_cast<long long>(rest));
  ::close(fd);
  return 0;
}
