// SPDX-License-Identifier: MIT
// A GIF is read record by record, twice: once for the frame count and the
// delays, then frame by frame as the encoder asks, so that an image's size
// is checked before its pixels are allocated and only one canvas is held.
// The canvas starts black (what a viewer shows through a transparent page
// here); disposal 2 clears an image's rectangle to black again, 3 puts back
// what was under it.
#include "gifread.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "colours.h"
#include "flic/format.h"
#include "pngread.h"
#include "quantize.h"

namespace {

bool Bad(const std::string &file, const std::string &why) {
  std::fprintf(stderr, "flictool: %s: %s\n", file.c_str(), why.c_str());
  return false;
}

// giflib's words for a failure; some of its failures leave no code.
std::string GifWhy(int err) {
  const char *s = GifErrorString(err);
  return s != nullptr ? s : "cut or damaged";
}

struct Canvas {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // w x h triples
};

// Reads one image's indices, de-interlacing.
bool ReadImage(GifFileType *gif, std::vector<uint8_t> &px) {
  const int w = gif->Image.Width, h = gif->Image.Height;
  px.assign(size_t(w) * h, 0);
  if (gif->Image.Interlace) {
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < h; y += step[pass])
        if (DGifGetLine(gif, &px[size_t(y) * w], w) != GIF_OK) return false;
    return true;
  }
  for (int y = 0; y < h; ++y)
    if (DGifGetLine(gif, &px[size_t(y) * w], w) != GIF_OK) return false;
  return true;
}

// Draws the image onto the canvas, transparent pixels left as they were.
void Draw(Canvas &c, const GifImageDesc &d, const ColorMapObject *map, const std::vector<uint8_t> &px, int transparent) {
  for (int y = 0; y < d.Height; ++y) {
    const int cy = d.Top + y;
    if (cy < 0 || cy >= c.h) continue;
    for (int x = 0; x < d.Width; ++x) {
      const int cx = d.Left + x;
      const int v = px[size_t(y) * d.Width + x];
      if (cx < 0 || cx >= c.w || v == transparent) continue;
      uint8_t *o = &c.rgb[3 * (size_t(cy) * c.w + cx)];
      if (map != nullptr && v < map->ColorCount) {
        o[0] = map->Colors[v].Red, o[1] = map->Colors[v].Green, o[2] = map->Colors[v].Blue;
      } else {
        o[0] = o[1] = o[2] = 0;  // an index past the table shows black
      }
    }
  }
}

// F(at, bytes) for each row of the image's rectangle within the canvas: the
// offset of its first byte in c.rgb and its length.
template <class F>
void EachRow(const Canvas &c, const GifImageDesc &d, F f) {
  const int x0 = std::max(d.Left, 0), x1 = std::min(d.Left + d.Width, c.w);
  if (x0 >= x1) return;
  for (int y = std::max(d.Top, 0); y < d.Top + d.Height && y < c.h; ++y) f(3 * (size_t(y) * c.w + x0), 3 * size_t(x1 - x0));
}

void Clear(Canvas &c, const GifImageDesc &d) {
  EachRow(c, d, [&](size_t at, size_t len) { std::fill_n(&c.rgb[at], len, 0); });
}

// What lies under the image, for disposal 3 to put back.
std::vector<uint8_t> Save(const Canvas &c, const GifImageDesc &d) {
  std::vector<uint8_t> under;
  EachRow(c, d, [&](size_t at, size_t len) { under.insert(under.end(), &c.rgb[at], &c.rgb[at] + len); });
  return under;
}

void Restore(Canvas &c, const GifImageDesc &d, const std::vector<uint8_t> &under) {
  size_t from = 0;
  EachRow(c, d, [&](size_t at, size_t len) {
    std::copy_n(&under[from], len, &c.rgb[at]);
    from += len;
  });
}

enum class Record { Image, End, Bad };

// Reads the next image record onward, keeping the graphics control that
// precedes it: End at the trailer, Bad with *why where the file is cut or
// damaged or the image's size is refused. N images came before it. With
// `pixels` false the image's data is passed over undecoded.
Record NextImage(GifFileType *gif, uint32_t n, GraphicsControlBlock &gcb, bool pixels, std::vector<uint8_t> &px,
                 std::string *why) {
  const std::string frame = "frame " + std::to_string(n + 1);
  auto fail = [&](const std::string &what) {
    *why = what + " (" + GifWhy(gif->Error) + ")";
    return Record::Bad;
  };
  gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK)
      return fail(n == 0 ? "cut or damaged before frame 1" : "cut or damaged after frame " + std::to_string(n));
    if (type == TERMINATE_RECORD_TYPE) return Record::End;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType *ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return fail("a damaged extension block before " + frame);
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      while (ext != nullptr)
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return fail("a damaged extension block before " + frame);
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) return fail(frame + " is damaged");
      const int w = gif->Image.Width, h = gif->Image.Height;
      if (w <= 0 || h <= 0 || uint64_t(w) * h > (64u << 20)) {
        *why = frame + " is an image of " + std::to_string(w) + " x " + std::to_string(h) +
               (w <= 0 || h <= 0 ? ", which holds no pixels" : ", more than 64 MiB pixels");
        return Record::Bad;
      }
      if (pixels) return ReadImage(gif, px) ? Record::Image : fail(frame + " is damaged");
      int size = 0;
      GifByteType *block = nullptr;
      if (DGifGetCode(gif, &size, &block) != GIF_OK) return fail(frame + " is damaged");
      while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) != GIF_OK) return fail(frame + " is damaged");
      return Record::Image;
    }
  }
}

// Delays under 2/100 s play as 1/10 s in browsers.
int DelayMs(const GraphicsControlBlock &gcb) { return gcb.DelayTime < 2 ? 100 : gcb.DelayTime * 10; }

// The composed frames, one at a time, as exact indexed frames.
class GifFrames : public FrameSource {
 public:
  // COUNT frames, as the first pass found them.
  GifFrames(const std::string &path, const PackOptions &opt, GifFileType *gif, int w, int h, uint32_t count)
      : path_(path), opt_(opt), gif_(gif), count_(count) {
    c_.w = w, c_.h = h;
    c_.rgb.assign(size_t(w) * h * 3, 0);
  }
  ~GifFrames() override {
    int err = 0;
    DGifCloseFile(gif_, &err);
  }
  bool Next(IndexedFrame &out) override {
    if (failed || n_ == count_) return false;
    // The first pass passed over the pixels; decoding them is where damaged
    // LZW data shows. A frame short of the count stops pack: no animation
    // with fewer frames than the GIF.
    GraphicsControlBlock gcb;
    std::string why;
    const Record r = NextImage(gif_, n_, gcb, true, px_, &why);
    if (r != Record::Image) {
      failed = true;
      return Bad(path_, r == Record::Bad ? why : "the file ends before frame " + std::to_string(n_ + 1));
    }
    ++n_;
    const GifImageDesc d = gif_->Image;
    const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif_->SColorMap;
    std::vector<uint8_t> under;
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) under = Save(c_, d);
    Draw(c_, d, map, px_, gcb.TransparentColor);
    const size_t n = size_t(c_.w) * c_.h;
    if (IndexColours(c_.rgb.data(), n, n_ > 1 ? &palette_ : nullptr, out) > 256) {
      if (!opt_.quantize) {
        failed = true;
        Bad(path_, "frame " + std::to_string(n_) + " shows more than 256 colours; --quantize reduces them");
        return false;
      }
      std::string e = QuantizeRgb(c_.rgb.data(), uint32_t(c_.w), uint32_t(c_.h), out);
      if (!e.empty()) {
        failed = true;
        Bad(path_, e);
        return false;
      }
      if (!told_) std::fprintf(stderr, "flictool: %s: frame %u shows more than 256 colours, reduced with libimagequant\n", path_.c_str(), n_);
      told_ = true;
    }
    palette_.rgb = out.rgb;
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) Clear(c_, d);
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) Restore(c_, d, under);
    return true;
  }

 private:
  const std::string path_;
  const PackOptions &opt_;
  GifFileType *gif_;
  const uint32_t count_;
  Canvas c_;
  std::vector<uint8_t> px_;
  IndexedFrame palette_;  // the frame before's palette, no pixels: its colours keep their indices
  uint32_t n_ = 0;
  bool told_ = false;
};

// Opens PATH for giflib, refused at once unless it is a regular file: a
// FIFO would wait in open() for a writer.
GifFileType *Open(const std::string &path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Bad(path, std::strerror(errno)), nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Bad(path, "not a regular file"), nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int err = 0;
  GifFileType *gif = DGifOpenFileHandle(fd, &err);  // closes fd when it fails
  if (gif == nullptr) Bad(path, "not a GIF picture (" + GifWhy(err) + ")");
  return gif;
}

}  // namespace

std::unique_ptr<FrameSource> ReadGif(const std::string &path, const PackOptions &opt, FlicSource &src) {
  GifFileType *gif = Open(path);
  if (gif == nullptr) return nullptr;
  const int w = gif->SWidth, h = gif->SHeight;
  int err = 0;
  // The canvas is held whole, in RGB, while packing: refused before a pass.
  std::string canvas;
  if (w <= 0 || h <= 0 || w > int(kMaxWidth) || h > int(kMaxHeight))
    canvas = " is not what an animation holds (width 1 to " + std::to_string(kMaxWidth) + ", height 1 to " +
             std::to_string(kMaxHeight) + ")";
  else if (uint64_t((w + 7) & ~7) * h > (uint64_t(64) << 20))  // the player's surface, rows rounded up to 8
    canvas = " is more than the player's 64 MiB frame surface holds";
  if (!canvas.empty()) {
    DGifCloseFile(gif, &err);
    return Bad(path, "a canvas of " + std::to_string(w) + " x " + std::to_string(h) + canvas), nullptr;
  }
  // A first pass over the records for the frame count and the delays.
  std::vector<int> delays;
  GraphicsControlBlock gcb;
  std::vector<uint8_t> none;
  std::string why;
  Record r = Record::Image;
  while (delays.size() <= 65535 && (r = NextImage(gif, uint32_t(delays.size()), gcb, false, none, &why)) == Record::Image)
    delays.push_back(DelayMs(gcb));
  DGifCloseFile(gif, &err);
  if (r == Record::Bad) return Bad(path, why), nullptr;
  if (delays.empty()) return Bad(path, "not an animated GIF: no frame could be read"), nullptr;
  if (delays.size() > 65535) return Bad(path, "more frames than an animation holds (65535)"), nullptr;
  // Bounded work: at most 2^32 pixels in all, 65535 frames of 320 x 200.
  if (uint64_t(w) * h * delays.size() > (uint64_t(1) << 32))
    return Bad(path, std::to_string(delays.size()) + " frames of " + std::to_string(w) + " x " + std::to_string(h) +
                         " are more than pack takes (2^32 pixels in all)"), nullptr;
  src = FlicSource{};
  src.flc = !opt.fli;
  src.width = uint16_t(w);
  src.height = uint16_t(h);
  // The most common delay is the header's speed; other frames carry their own.
  std::map<int, size_t> seen;
  int common = delays[0];
  for (int d : delays)
    if (++seen[d] > seen[common]) common = d;
  if (opt.speedMs >= 0) common = opt.speedMs;
  auto unit = [&](int ms) { return src.flc ? ms : (ms * FLI_SPEED_PER_SECOND + 500) / 1000; };
  uint8_t *head = src.head.data();
  head[FLI_HEAD_AT_DEPTH] = 8;
  if (src.flc) head[FLI_HEAD_AT_FLAGS] = 3, head[FLI_HEAD_AT_ASPECTX] = 1, head[FLI_HEAD_AT_ASPECTY] = 1;
  const int32_t speed = unit(common);
  for (int i = 0; i < 4; ++i) head[FLI_HEAD_AT_SPEED + i] = uint8_t(speed >> (8 * i));
  src.extras.resize(delays.size());
  for (size_t k = 0; k < delays.size(); ++k)
    if (opt.speedMs < 0 && delays[k] != common) src.extras[k].delay = uint16_t(std::min(delays[k], 65535));  // ms in both kinds
  gif = Open(path);
  if (gif == nullptr) return nullptr;
  return std::make_unique<GifFrames>(path, opt, gif, w, h, uint32_t(delays.size()));
}
