/*
 * Decodes an animation frame by frame into one memory block that holds a bitmap header, a colour
 * table and the pixels. PlaybackOpen builds the block, each PlaybackStep decodes onto what the
 * last one left, and PlaybackClose gives back both file and block. A caller that wants to keep a
 * frame must copy it before the next step. CheckAnimationFile uses a descriptor of its own and is
 * meant to run before PlaybackOpen.
 */
#include "playback.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/gdi.h"
#include "host/kernel.h"

OpenResult PlaybackOpen(Playback &p, const char *name) {
  p = Playback{};
  p.file = Fli_open(name);
  if (p.file == nullptr) return OpenResult::not_animation;
  p.width = p.file->file_header.width;
  p.height = p.file->file_header.height;
  p.stride = eight(p.width);
  // The cast keeps the product out of signed int. Even 65535 x 65535 plus kPixelOffset is
  // 4294837289, which still fits 32 bits.
  DWORD pixels = static_cast<DWORD>(p.stride) * p.height;
  p.surface = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPixelOffset + pixels);
  if (p.surface != 0) p.block = static_cast<BYTE *>(GlobalLock(p.surface));
  // Covers a failed allocation and a failed lock alike; PlaybackClose copes with either half-built
  // state.
  if (p.block == nullptr) {
    PlaybackClose(p);
    return OpenResult::no_surface;
  }
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = p.stride;
  // A positive height marks the rows as stored bottom-up.
  h.biHeight = p.height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  h.biSizeImage = pixels;
  h.biXPelsPerMeter = 1;
  h.biYPelsPerMeter = 1;
  h.biClrUsed = 256;
  h.biClrImportant = 256;
  std::memcpy(p.block, &h, sizeof h);
  return OpenResult::ok;
}

int16_t PlaybackStep(Playback &p) {
  // With frame_count 10, steps 1 to 11 read straight on. The 12th finds frame at 11, goes back and
  // reads the second frame; the counter restarts at 1 because the first counts as read.
  if (p.frame > static_cast<int32_t>(p.file->file_header.frame_count)) {
    Fli_GotoSecondFrame(p.file);
    p.frame = 1;
  }
  int16_t changed = Fli_read_next_frame(p.file, p.block);
  if (changed < 0) {  // a read error ends the tool, as it always has
    std::perror("Can't read frame\n");
    std::exit(1);
  }
  p.frame++;
  return changed;
}

bool PlaybackWrotePixels(const Playback &p) {
  // The frame reader leaves the body length in frame_header.size.
  if (p.file->frame_header.size <= 0) return false;
  // Equal values still mean one touched row.
  return Ymin <= Ymax;
}

void PlaybackClose(Playback &p) {
  if (p.file != nullptr) Fli_close(p.file);
  if (p.surface != 0) {
    GlobalUnlock(p.surface);
    GlobalFree(p.surface);
  }
  // Clearing the fields makes a second close do nothing.
  p = Playback{};
}

const char *CheckAnimationFile(const char *name) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, which the S_ISREG test then
  // refuses.
  int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "not a regular file";
  }
  unsigned char head[6] = {};
  size_t got = 0;
  // read may deliver fewer bytes than asked. A file shorter than six bytes leaves zeros in the
  // rest of head.
  while (got < sizeof head) {
    ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Taken before close, which may change errno.
      const char *why = std::strerror(errno);
      ::close(fd);
      return why;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // Low byte first: 0x12 then 0xAF gives 0xAF12.
  uint16_t type = static_cast<uint16_t>(head[4] | head[5] << 8);
  if (type != FLI_TYPE && type != FLC_TYPE) return "not an FLI or FLC animation";
  return nullptr;
}
