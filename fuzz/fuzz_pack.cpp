// SPDX-License-Identifier: MIT
// flictool pack's readers fed arbitrary bytes. The first byte says what the
// rest is and how pack runs:
//   bits 0-1  0: an animated GIF; 1: a PNG, the one frame of a folder;
//             2: flic.json beside two fixed frames; 3: the same with ring.png
//   bit 2     --fli        bit 3  --quantize        bit 4  --speed 40
// What the reader takes is encoded as pack encodes it, and the file written
// must play back, frame by frame and then its ring frame, the pictures and
// palettes the reader handed over; a difference aborts like a crash.
//
// The readers take paths: the GIF goes to a memory-backed file, the PNG and
// flic.json to two folders of this process's own under TMPDIR.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "flic/play/playback.h"
#include "flic/write/encode.h"
#include "pack/folder.h"
#include "pack/gifread.h"
#include "pack/pngread.h"
#include "pack_png.h"
#include "picture.h"

namespace {

namespace fs = std::filesystem;

// Pixels over all frames above which an input is passed over once its reader
// has taken it: bigger pictures add time but reach no other code.
constexpr uint64_t kMaxWork = 1u << 20;

// The fixed frames beside the fuzzed flic.json: two frames and a ring
// picture unlike frame 1, colours in steps of 4 so that an FLI holds them.

PngSpec FixedFrame(int n) {
  PngSpec s;
  s.width = kFixedWidth;
  s.height = kFixedHeight;
  for (uint32_t y = 0; y < s.height; ++y)
    for (uint32_t x = 0; x < s.width; ++x) s.samples.push_back(uint8_t((x + y + (n == 2 ? x / 4 : 0)) % 4 + (n == 3 ? 1 : 0)));
  for (int i = 0; i < 5; ++i)
    s.palette.push_back({uint8_t(i * 60), uint8_t(n == 2 && i == 1 ? 100 : 252 - i * 40), uint8_t(i * 20)});
  return s;
}

struct Folders {
  std::string json;  // frame-0001.png, frame-0002.png, then flic.json and ring.png per input
  std::string png;   // frame-0001.png per input
};

const Folders &TheFolders() {
  static const Folders folders = [] {
    Folders f;
    const char *tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavrel-fuzz-pack-XXXXXX";
    if (::mkdtemp(base.data()) == nullptr) std::abort();
    f.json = base + "/json";
    f.png = base + "/png";
    fs::create_directory(f.json);
    fs::create_directory(f.png);
    if (!WritePngFile(f.json + "/frame-0001.png", FixedFrame(1)) ||
        !WritePngFile(f.json + "/frame-0002.png", FixedFrame(2)))
      std::abort();
    static std::string remove = base;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(remove, ec);
    });
    return f;
  }();
  return folders;
}

void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
  if (!out.flush()) std::abort();
}

// One memory-backed file for the whole run, named by its /proc path.
std::string GifFile(const uint8_t *data, size_t size) {
  static int fd = -1;
  if (fd < 0) fd = ::memfd_create("kavrel-fuzz-gif", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  return "/proc/self/fd/" + std::to_string(fd);
}

// A PNG whose rows pack would read although their count only adds time.
bool LargePng(const uint8_t *data, size_t size) {
  if (size < 24) return false;
  auto be32 = [&](size_t at) { return uint32_t(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3]; };
  const uint64_t w = be32(16), h = be32(20);
  return w <= kMaxWidth && h <= kMaxHeight && w * h > kMaxWork;
}

// Hands the reader's frames on and keeps them to compare with the playback.
class Recorded : public FrameSource {
 public:
  explicit Recorded(FrameSource &in) : in_(in) {}
  bool Next(IndexedFrame &out) override {
    if (!in_.Next(out)) {
      failed = in_.failed;
      return false;
    }
    frames.push_back(out);
    return true;
  }
  std::vector<IndexedFrame> frames;

 private:
  FrameSource &in_;
};

void Same(const IndexedFrame &want, Playback &p) {
  if (want.pixels.size() != size_t(p.width) * p.height) std::abort();
  const std::vector<uint8_t> rgb = SurfacePalette(p);
  if (std::memcmp(rgb.data(), want.rgb.data(), 768) != 0) std::abort();
  std::vector<uint8_t> row(p.width);
  for (uint16_t y = 0; y < p.height; ++y) {
    SurfaceRow(p, y, row.data());
    if (std::memcmp(row.data(), &want.pixels[size_t(y) * p.width], p.width) != 0) std::abort();
  }
}

void PlaysBack(const Bytes &file, const FlicSource &src, const std::vector<IndexedFrame> &frames) {
  Playback p;
  if (PlaybackOpenBytes(p, file.data(), file.size()) != OpenResult::ok) std::abort();
  if (p.width != src.width || p.height != src.height || p.file->file_header.frame_count != frames.size())
    std::abort();
  for (const IndexedFrame &f : frames) {
    if (PlaybackStep(p) < 0) std::abort();
    Same(f, p);
  }
  if (src.ring) {
    if (PlaybackStep(p) < 0) std::abort();
    Same(src.ringOwn ? src.ringFrame : frames.front(), p);
  }
  PlaybackClose(p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const Folders &dirs = TheFolders();
  const uint8_t how = data[0];
  ++data, --size;
  PackOptions opt;
  opt.fli = how & 4;
  opt.quantize = how & 8;
  if (how & 16) opt.speedMs = 40;
  FlicSource src;
  std::unique_ptr<FrameSource> frames;
  switch (how & 3) {
    case 0:
      frames = ReadGif(GifFile(data, size), opt, src);
      break;
    case 1:
      if (LargePng(data, size)) return 0;
      WriteFile(dirs.png + "/frame-0001.png", data, size);
      frames = ReadFolder(dirs.png, opt, src);
      break;
    default: {
      WriteFile(dirs.json + "/flic.json", data, size);
      std::error_code ec;
      if ((how & 3) == 3) {
        if (!WritePngFile(dirs.json + "/ring.png", FixedFrame(3))) std::abort();
      } else {
        fs::remove(dirs.json + "/ring.png", ec);
      }
      frames = ReadFolder(dirs.json, opt, src);
    }
  }
  if (frames == nullptr) return 0;
  const uint64_t count = src.extras.size() > 1 ? src.extras.size() : 1;
  if (uint64_t(src.width) * src.height * count > kMaxWork) return 0;
  Recorded recorded(*frames);
  Bytes file;
  std::string error;
  if (!EncodeFlic(src, recorded, file, &error)) return 0;
  PlaysBack(file, src, recorded.frames);
  return 0;
}
