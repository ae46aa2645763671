// The decoder's C interface for the page. An animation is opened from bytes
// the page holds, then read frame by frame in the player's order: frames 1 to
// N + 1 (the ring frame), then back to the second frame. Each frame leaves
// the surface's indices, its 256-colour table, the changed rectangle and
// whether a palette chunk was seen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flic/decode/aspect.h"
#include "flic/decode/fli.h"
#include "flic/decode/frame_in_memory.h"
#include "host/api/gdi.h"
#include "host/base/kernel.h"
#include "web/src/host_web.h"

// Marks a function the page calls: the linker exports it from kavrel.wasm
// under `name`, with no list of exports to keep beside it.
#define KV_EXPORT(name) extern "C" __attribute__((export_name(#name)))

// The largest picture the page takes: a canvas side is at most 32767 pixels,
// and the surface plus the page's RGBA copy of it stay within 80 MiB.
#define KV_MAX_SIDE 32767u
#define KV_MAX_PIXELS (16u * 1024u * 1024u)

namespace {

constexpr uint32_t kPixelOffset = 40 + 256 * 4;

struct KvAnim {
  BYTE *bytes;  // the file
  Fli_fptr file;
  HGLOBAL surface;
  BYTE *block;
  int32_t frame;  // frames read since the open or the return to the first frame
  int16_t rect[4];
  int32_t shown[2];
};

char reason[160];

KvAnim *Refuse(const char *why) {
  std::snprintf(reason, sizeof reason, "%s", why);
  return nullptr;
}

void WriteHeader(BYTE *block, uint16_t stride, uint16_t height) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = stride;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biSizeImage = static_cast<DWORD>(stride) * height;
  h.biClrUsed = 256;
  h.biClrImportant = 256;
  std::memcpy(block, &h, sizeof h);
}

}  // namespace

// Room for a file of `size` bytes, for the page to fill and hand to kv_open.
KV_EXPORT(kv_file) BYTE *kv_file(uint32_t size) { return static_cast<BYTE *>(std::malloc(size ? size : 1)); }

// Opens the file at `bytes` (from kv_file), which the animation then owns.
// Null when it holds no FLI or FLC animation or a picture too large, and
// the bytes are freed; kv_error then says why.
KV_EXPORT(kv_open) KvAnim *kv_open(BYTE *bytes, uint32_t size) {
  WebDosOffer(bytes, size);
  Fli_fptr f = Fli_open("");
  if (f == nullptr) {
    std::free(bytes);
    return Refuse("not an FLI or FLC animation");
  }
  uint16_t w = f->file_header.width, h = f->file_header.height, stride = eight(w);
  uint64_t pixels = static_cast<uint64_t>(stride) * h;
  if (w > KV_MAX_SIDE || h > KV_MAX_SIDE || pixels > KV_MAX_PIXELS) {
    Fli_close(f);
    std::free(bytes);
    std::snprintf(reason, sizeof reason,
                  "the picture is %u x %u, too large for the page (at most %u on a side and %u pixels)",
                  w, h, KV_MAX_SIDE, KV_MAX_PIXELS);
    return nullptr;
  }
  KvAnim *a = static_cast<KvAnim *>(std::calloc(1, sizeof(KvAnim)));
  HGLOBAL s = a ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPixelOffset + static_cast<DWORD>(pixels)) : 0;
  if (s == 0) {
    Fli_close(f);
    std::free(bytes);
    std::free(a);
    return Refuse("out of memory for the frame surface");
  }
  a->bytes = bytes;
  a->file = f;
  a->surface = s;
  a->block = static_cast<BYTE *>(GlobalLock(s));
  WriteHeader(a->block, stride, h);
  return a;
}

KV_EXPORT(kv_error) const char *kv_error() { return reason; }

// The 128-byte file header as read (little-endian fields).
KV_EXPORT(kv_header) const Fli_head *kv_header(KvAnim *a) { return &a->file->file_header; }

// Width and height as the desktop's Correct aspect shows the picture: its
// pixels in the shape of the file's display.
KV_EXPORT(kv_shown_size) const int32_t *kv_shown_size(KvAnim *a) {
  uint16_t across, down;
  Fli_PixelAspect(&a->file->file_header, &across, &down);
  Fli_AspectSize(a->file->file_header.width, a->file->file_header.height, across, down, INT32_MAX,
                 &a->shown[0], &a->shown[1]);
  return a->shown;
}

// Reads the next frame. 1: a palette chunk was seen; 0: not.
KV_EXPORT(kv_next) int32_t kv_next(KvAnim *a) {
  if (a->frame > static_cast<int32_t>(a->file->file_header.frame_count)) {
    Fli_GotoSecondFrame(a->file);
    a->frame = 1;
  }
  // The file's bytes are in this memory already: each body is decoded where
  // it lies, with the results of the DOS reads.
  const uint8_t *data;
  uint32_t size;
  int64_t *pos = WebDosBytes(a->file->fh, &data, &size);
  Fli_bytes bytes{data, size, *pos};
  int16_t changed = Fli_read_frame_in_memory(a->file, a->block, &bytes);
  *pos = bytes.pos;
  a->frame++;
  a->rect[0] = Xmin;
  a->rect[1] = Ymin;
  a->rect[2] = Xmax;
  a->rect[3] = Ymax;
  return changed;
}

// Frames read since the open or kv_first: past frame_count, the ring frame.
KV_EXPORT(kv_frame) int32_t kv_frame(KvAnim *a) { return a->frame; }

// Xmin, Ymin, Xmax, Ymax of the last frame, row 0 at the top, not put in order.
KV_EXPORT(kv_rect) const int16_t *kv_rect(KvAnim *a) { return a->rect; }

// 256 entries of blue, green, red, 0.
KV_EXPORT(kv_palette) const BYTE *kv_palette(KvAnim *a) { return a->block + 40; }

// The pixel rows, bottom row first, eight(width) bytes each.
KV_EXPORT(kv_pixels) const BYTE *kv_pixels(KvAnim *a) { return a->block + kPixelOffset; }

// Back to where the open left it: colour table and pixels cleared, the file
// at its first frame; the next kv_next reads frame 1.
KV_EXPORT(kv_first) void kv_first(KvAnim *a) {
  const BITMAPINFOHEADER *bi = reinterpret_cast<const BITMAPINFOHEADER *>(a->block);
  hmemset(a->block + bi->biSize, 0, static_cast<int32_t>(kPixelOffset - bi->biSize + bi->biSizeImage));
  Fli_GotoFirstFrame(a->file);
  a->frame = 0;
}

KV_EXPORT(kv_close) void kv_close(KvAnim *a) {
  Fli_close(a->file);
  GlobalFree(a->surface);
  std::free(a->bytes);
  std::free(a);
}
