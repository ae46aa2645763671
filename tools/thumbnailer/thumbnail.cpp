// The first frame through the decoder, and its scaling.
#include "thumbnail.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "flic/aspect.h"
#include "flic/fli.h"
#include "host/kernel.h"
#include "host/gdi.h"

namespace thumbnail {

namespace {

constexpr size_t kPixelOffset = 40 + 256 * 4;  // header and colour table before the rows

// The surface the decoder draws into: a bitmap header, the colour table, and
// rows of eight(width) bytes, the bottom row first. 0 when too large.
HGLOBAL NewSurface(uint16_t width, uint16_t height, BYTE **block) {
  uint16_t stride = eight(width);
  uint64_t bytes = kPixelOffset + uint64_t(stride) * height;
  if (bytes > GLOBAL_ALLOC_LIMIT) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, DWORD(bytes));
  if (h == 0) return 0;
  *block = static_cast<BYTE *>(GlobalLock(h));
  BITMAPINFOHEADER bi{};
  bi.biSize = 40;
  bi.biWidth = stride;
  bi.biHeight = height;
  bi.biPlanes = 1;
  bi.biBitCount = 8;
  bi.biCompression = BI_RGB;
  bi.biSizeImage = DWORD(bytes - kPixelOffset);
  bi.biClrUsed = 256;
  bi.biClrImportant = 256;
  std::memcpy(*block, &bi, sizeof bi);
  return h;
}

}  // namespace

Frame::~Frame() {
  if (surface_ != 0) {
    GlobalUnlock(surface_);
    GlobalFree(surface_);
  }
}

const uint8_t *Frame::Row(int y) const { return block_ + kPixelOffset + size_t(height - 1 - y) * stride; }
const uint8_t *Frame::Colour(int index) const { return block_ + 40 + 4 * index; }

bool FirstFrame(const std::string &path, Frame *frame, std::string *why) {
  Fli_fptr f = Fli_open(path.c_str());
  if (f == nullptr) {
    *why = "not an FLI or FLC animation that can be read";
    return false;
  }
  const Fli_head &head = f->file_header;
  uint16_t w = head.width, h = head.height;
  BYTE *block = nullptr;
  HGLOBAL surface = w == 0 || h == 0 ? 0 : NewSurface(w, h, &block);
  bool ok = surface != 0;
  if (!ok) *why = w == 0 || h == 0 ? "the animation has no picture" : "the picture is too large";
  if (ok && Fli_read_next_frame(f, block) < 0) {
    *why = std::string("can't read the first frame: ") + std::strerror(errno);
    ok = false;
  }
  if (ok) {
    frame->width = w;
    frame->height = h;
    frame->stride = eight(w);
    Fli_PixelAspect(&head, &frame->across, &frame->down);
    frame->surface_ = surface;
    frame->block_ = block;
  } else if (surface != 0) {
    GlobalUnlock(surface);
    GlobalFree(surface);
  }
  Fli_close(f);
  return ok;
}

void FitSize(int width, int height, uint16_t across, uint16_t down, int size, int *outWidth,
             int *outHeight) {
  int32_t w, h;
  Fli_AspectSize(uint16_t(width), uint16_t(height), across, down, INT32_MAX, &w, &h);
  *outWidth = w;
  *outHeight = h;
  if (w <= size && h <= size) return;
  // The longer side becomes size; the other keeps the shape, rounded.
  if (w >= h) {
    *outWidth = size;
    *outHeight = int((int64_t(h) * size * 2 + w) / (2 * int64_t(w)));
  } else {
    *outHeight = size;
    *outWidth = int((int64_t(w) * size * 2 + h) / (2 * int64_t(h)));
  }
  if (*outWidth < 1) *outWidth = 1;
  if (*outHeight < 1) *outHeight = 1;
}

Image Scale(const Frame &source, int width, int height) {
  Image out;
  out.width = width;
  out.height = height;
  out.rgb.resize(size_t(width) * height * 3);
  std::vector<int> column(width);
  for (int x = 0; x < width; x++) column[x] = int((2 * int64_t(x) + 1) * source.width / (2 * int64_t(width)));
  for (int y = 0; y < height; y++) {
    const uint8_t *row = source.Row(int((2 * int64_t(y) + 1) * source.height / (2 * int64_t(height))));
    uint8_t *dst = &out.rgb[size_t(y) * width * 3];
    for (int x = 0; x < width; x++, dst += 3) {
      const uint8_t *e = source.Colour(row[column[x]]);
      dst[0] = e[2], dst[1] = e[1], dst[2] = e[0];
    }
  }
  return out;
}

}  // namespace thumbnail
