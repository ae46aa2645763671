// SPDX-License-Identifier: MIT
// The first frame through the decoder, and its scaling.
#include "thumbnail.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "flic/decode/aspect.h"
#include "flic/decode/fli.h"
#include "picture.h"

namespace thumbnail {

// Decodes an animation's first frame and shrinks it to thumbnail size. FirstFrame fills a Frame,
// which owns the open playback; FitSize works out the target size from its sides and pixel shape,
// and Scale reads the pixels straight from the playback's surface. The Frame must therefore live
// until Scale is done.
Frame::~Frame() { PlaybackClose(playback_); }

// Rows are stored bottom up: at height 3, row 0 is the third stored.
const uint8_t *Frame::Row(int y) const { return playback_.block + kPixelOffset + size_t(height - 1 - y) * stride; }
const uint8_t *Frame::Colour(int index) const { return playback_.block + 40 + 4 * index; }
void Frame::RgbRow(int y, uint8_t *out) const { SurfaceRgbRow(playback_, uint16_t(y), out); }

bool FirstFrame(const std::string &path, Frame *frame, std::string *why) {
  // Plain DOS reads: only the header and the first frame are read, never
  // the whole file.
  Playback &p = frame->playback_;
  OpenResult opened = PlaybackOpen(p, path.c_str(), FrameReads::dos);
  if (opened != OpenResult::ok) {
    *why = opened == OpenResult::not_animation ? "not an FLI or FLC animation that can be read"
                                               : "the picture is too large";
    return false;
  }
  if (p.width == 0 || p.height == 0) {
    *why = "the animation has no picture";
  } else if (PlaybackStep(p) < 0) {
    *why = std::string("can't read the first frame: ") + std::strerror(errno);
  } else {
    frame->width = p.width;
    frame->height = p.height;
    frame->stride = p.stride;
    frame->depth = p.depth;
    Fli_PixelAspect(&p.file->file_header, &frame->across, &frame->down);
    return true;
  }
  // The Frame's destructor closes the playback again, so PlaybackClose must accept one that is
  // already closed.
  PlaybackClose(p);
  return false;
}

void FitSize(int width, int height, uint16_t across, uint16_t down, int size, int *outWidth,
             int *outHeight) {
  int32_t w, h;
  Fli_AspectSize(uint16_t(width), uint16_t(height), across, down, INT32_MAX, &w, &h);
  *outWidth = w;
  *outHeight = h;
  // A picture that already fits keeps its size. Otherwise 300 x 200 at size 100 gives (200 * 100 *
  // 2 + 300) / 600 = 67, so 100 x 67.
  if (w <= size && h <= size) return;
  // The longer side becomes size; the other keeps the shape, rounded.
  if (w >= h) {
    *outWidth = size;
    *outHeight = int((int64_t(h) * size * 2 + w) / (2 * int64_t(w)));
  } else {
    *outHeight = size;
    *outWidth = int((int64_t(w) * size * 2 + h) / (2 * int64_t(h)));
  }
  // A very thin picture can round to 0: 1000 x 1 at size 128 does, and its height becomes 1.
  if (*outWidth < 1) *outWidth = 1;
  if (*outHeight < 1) *outHeight = 1;
}

Image Scale(const Frame &source, int width, int height) {
  Image out;
  out.width = width;
  out.height = height;
  out.rgb.resize(size_t(width) * height * 3);
  std::vector<int> column(width);
  // Doubling keeps the half-pixel centre in whole numbers. From 320 columns to 4, x = 0 picks 40
  // and x = 3 picks 280; the result stays below the source width.
  for (int x = 0; x < width; x++) column[x] = int((2 * int64_t(x) + 1) * source.width / (2 * int64_t(width)));
  std::vector<uint8_t> rgb(source.depth == 8 ? 0 : 3 * size_t(source.width));
  for (int y = 0; y < height; y++) {
    const int sy = int((2 * int64_t(y) + 1) * source.height / (2 * int64_t(height)));
    uint8_t *dst = &out.rgb[size_t(y) * width * 3];
    if (source.depth != 8) {  // the row's colours, then the columns picked from them
      source.RgbRow(sy, rgb.data());
      for (int x = 0; x < width; x++, dst += 3) std::memcpy(dst, &rgb[3 * size_t(column[x])], 3);
      continue;
    }
    const uint8_t *row = source.Row(sy);
    for (int x = 0; x < width; x++, dst += 3) {
      const uint8_t *e = source.Colour(row[column[x]]);
      // The colour table holds blue first, the output red first.
      dst[0] = e[2], dst[1] = e[1], dst[2] = e[0];
    }
  }
  return out;
}

}  // namespace thumbnail
