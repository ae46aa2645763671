// A GIF is read record by record, so that an image's size is checked before
// its pixels are allocated. The canvas starts black (what a viewer shows
// through a transparent page here); disposal 2 clears an image's rectangle
// to black again, 3 puts back what was under it.
#include "gifread.h"

#include <gif_lib.h>

#include <cstdio>
#include <map>
#include <vector>

#include "colours.h"
#include "pngread.h"
#include "quantize.h"

namespace {

// Prints one line naming the file and returns false, so that a caller can fail with a single
// `return Bad(...)`.
bool Bad(const std::string &file, const std::string &why) {
  std::fprintf(stderr, "flictool: %s: %s\n", file.c_str(), why.c_str());
  return false;
}

// The picture built up across images: each image is drawn over what the earlier ones left, after
// their disposal.
struct Canvas {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // w x h triples
};

// Reads one image's indices, de-interlacing.
bool ReadImage(GifFileType *gif, std::vector<uint8_t> &px) {
  const int w = gif->Image.Width, h = gif->Image.Height;
  px.assign(size_t(w) * h, 0);
  if (gif->Image.Interlace) {
    // Interlaced rows arrive in four passes, and each one is stored straight at its final place.
    // With 10 rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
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
    // An image may reach past the canvas, so its rows and columns are clipped one by one; px is
    // still indexed by the image's own width.
    if (cy < 0 || cy >= c.h) continue;
    for (int x = 0; x < d.Width; ++x) {
      const int cx = d.Left + x;
      const int v = px[size_t(y) * d.Width + x];
      // NO_TRANSPARENT_COLOR is -1, which no index read from a byte can equal, so without a
      // transparent colour every pixel is drawn.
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

// The loop bounds do the clipping: on a canvas 10 wide, an image at Left 8 with Width 4 clears
// columns 8 and 9.
void Clear(Canvas &c, const GifImageDesc &d) {
  for (int y = d.Top > 0 ? d.Top : 0; y < d.Top + d.Height && y < c.h; ++y)
    for (int x = d.Left > 0 ? d.Left : 0; x < d.Left + d.Width && x < c.w; ++x)
      for (int k = 0; k < 3; ++k) c.rgb[3 * (size_t(y) * c.w + x) + k] = 0;
}

// A full copy of the canvas as it stood after one image, so later drawing and disposal cannot
// alter it.
struct Shot {
  std::vector<uint8_t> rgb;
  int delayMs;
};

// A break keeps the frames composed so far and fails only if there are none; a return through Bad
// refuses the whole file.
bool Compose(GifFileType *gif, const std::string &path, Canvas &c, std::vector<Shot> &shots) {
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  std::vector<uint8_t> px;
  GifRecordType type;
  do {
    if (DGifGetRecordType(gif, &type) != GIF_OK) break;  // a cut file ends with what it had
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType *ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) break;
      // ext[0] is the length of the block and its data starts at ext + 1. The settings stay in gcb
      // until the next image uses them.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      // The remaining sub-blocks must be read up to the end, where ext becomes null, or the next
      // record would not start where giflib expects it.
      while (ext != nullptr)
        if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return Bad(path, "a damaged extension block");
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) break;
      const GifImageDesc d = gif->Image;
      if (uint64_t(d.Width) * d.Height > (64u << 20))
        return Bad(path, "frame " + std::to_string(shots.size() + 1) + " is larger than 64 MiB pixels");
      // The composed frames are held until encoded: at most 1 GiB of them.
      if ((shots.size() + 1) * c.rgb.size() > (size_t(1) << 30))
        return Bad(path, "more than 1 GiB of composed frames (" + std::to_string(shots.size() + 1) + " of " +
                             std::to_string(c.w) + " x " + std::to_string(c.h) + ")");
      if (!ReadImage(gif, px)) break;
      // The image's own table goes before the file's. With neither, map is null and Draw paints
      // black.
      const ColorMapObject *map = d.ColorMap ? d.ColorMap : gif->SColorMap;
      std::vector<uint8_t> before;
      // Saved before drawing, since Draw overwrites the canvas in place.
      if (gcb.DisposalMode == DISPOSE_PREVIOUS) before = c.rgb;
      Draw(c, d, map, px, gcb.TransparentColor);
      // Delays under 2/100 s play as 1/10 s in browsers.
      shots.push_back({c.rgb, gcb.DelayTime < 2 ? 100 : gcb.DelayTime * 10});
      // Disposal comes after the shot is stored: it changes what the next image is drawn on, not
      // this frame.
      if (gcb.DisposalMode == DISPOSE_BACKGROUND) Clear(c, d);
      if (gcb.DisposalMode == DISPOSE_PREVIOUS) c.rgb.swap(before);
      // A control block holds for one image only, so the next starts from the defaults.
      gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
  } while (type != TERMINATE_RECORD_TYPE);
  if (shots.empty()) return Bad(path, "not an animated GIF: no frame could be read");
  return true;
}

}  // namespace

// Composes all frames first, then closes the GIF and indexes them. src is untouched if composing
// fails, but a later failure leaves it partly filled.
bool ReadGif(const std::string &path, const PackOptions &opt, FlicSource &src) {
  int err = 0;
  GifFileType *gif = DGifOpenFileName(path.c_str(), &err);
  if (gif == nullptr) return Bad(path, std::string("not a GIF picture (") + GifErrorString(err) + ")");
  Canvas c;
  c.w = gif->SWidth;
  c.h = gif->SHeight;
  std::vector<Shot> shots;
  bool ok = true;
  // Checked before the canvas is allocated. The size limit counts the width rounded up to a
  // multiple of 8, so 321 counts as 328.
  if (c.w <= 0 || c.h <= 0 || c.w > int(kMaxWidth) || c.h > int(kMaxHeight) ||
      uint64_t((c.w + 7) & ~7) * c.h > (64u << 20)) {
    ok = Bad(path, "a canvas of " + std::to_string(c.w) + " x " + std::to_string(c.h) +
                       " is not what an animation holds (width 1 to " + std::to_string(kMaxWidth) +
                       ", height 1 to " + std::to_string(kMaxHeight) + ")");
  } else {
    c.rgb.assign(size_t(c.w) * c.h * 3, 0);
    ok = Compose(gif, path, c, shots);
  }
  DGifCloseFile(gif, &err);
  if (!ok) return false;
  src = FlicSource{};
  src.flc = !opt.fli;
  src.width = uint16_t(c.w);
  src.height = uint16_t(c.h);
  if (shots.size() > 65535) return Bad(path, "more frames than an animation holds (65535)");
  // The most common delay is the header's speed; other frames carry their own.
  std::map<int, size_t> seen;
  // Delays of 100, 40 and 40 ms start with 100 as the common one; 40 replaces it only at its
  // second use, when its count is the greater.
  int common = shots[0].delayMs;
  for (const Shot &s : shots)
    if (++seen[s.delayMs] > seen[common]) common = s.delayMs;
  // A given speed, 0 included, replaces the common delay, and no frame then gets a delay of its
  // own.
  if (opt.speedMs >= 0) common = opt.speedMs;
  // An FLC counts in milliseconds, an FLI in 1/70 s, rounded to the nearest: 100 ms gives 7500 /
  // 1000 = 7.
  auto unit = [&](int ms) { return src.flc ? ms : (ms * 70 + 500) / 1000; };
  uint8_t *h = src.head.data();
  h[12] = 8;
  if (src.flc) h[14] = 3, h[38] = 1, h[40] = 1;
  const int32_t speed = unit(common);
  // Stored low byte first: a speed of 300 becomes 44, 1, 0, 0.
  for (int i = 0; i < 4; ++i) h[16 + i] = uint8_t(speed >> (8 * i));
  src.frames.resize(shots.size());
  src.extras.resize(shots.size());
  bool told = false;
  for (size_t k = 0; k < shots.size(); ++k) {
    const size_t n = size_t(c.w) * c.h;
    // Each frame is indexed with the one before it at hand, so the order matters; the first has
    // none. Over 256 colours, QuantizeRgb fills the same frame instead.
    if (IndexColours(shots[k].rgb.data(), n, k ? &src.frames[k - 1] : nullptr, src.frames[k]) > 256) {
      if (!opt.quantize)
        return Bad(path, "frame " + std::to_string(k + 1) + " shows more than 256 colours; --quantize reduces them");
      std::string e = QuantizeRgb(shots[k].rgb.data(), uint32_t(c.w), uint32_t(c.h), src.frames[k]);
      if (!e.empty()) return Bad(path, e);
      if (!told) std::fprintf(stderr, "flictool: %s: frame %zu shows more than 256 colours, reduced with libimagequant\n", path.c_str(), k + 1);
      told = true;
    }
    // A GIF delay can reach 655350 ms, more than the 16-bit field holds, so it is cut to 65535.
    if (opt.speedMs < 0 && shots[k].delayMs != common) src.extras[k].delay = uint16_t(std::min(unit(shots[k].delayMs), 65535));
  }
  return true;
}
