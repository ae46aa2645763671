// SPDX-License-Identifier: MIT
// The decoder's C interface for the page. An animation is opened from bytes
// the page holds, then read frame by frame in the player's order: frames 1 to
// N + 1 (the ring frame), then back to the second frame. Each frame leaves
// the surface's indices and its 256-colour table (or a hi-colour file's
// pixels, read out as RGBA), the changed rectangle and whether a palette
// chunk was seen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "flic/decode/aspect.h"
#include "flic/decode/sound.h"
#include "flic/play/playback.h"

// Marks a function the page calls: the linker exports it from kavrel.wasm
// under `name`, with no list of exports to keep beside it.
#define KV_EXPORT(name) extern "C" __attribute__((export_name(#name)))

// The largest picture the page takes: a canvas side is at most 32767 pixels,
// and the surface plus the page's RGBA copy of it stay within 80 MiB: 16 Mi
// pixels at 8 bits, fewer at more.
#define KV_MAX_SIDE 32767u
#define KV_MAX_BYTES (80u * 1024u * 1024u)

namespace {

struct KvAnim {
  BYTE *bytes;  // the file
  Playback p;
  int16_t rect[4];
  int32_t shown[2];
  int32_t fields[5];
  BYTE *row;  // a hi-colour picture row as RGBA, for kv_rgba
};

// A 5- or 6-bit channel widened to 8 bits by repeating its high bits.
BYTE Wide5(unsigned v) { return static_cast<BYTE>(v << 3 | v >> 2); }
BYTE Wide6(unsigned v) { return static_cast<BYTE>(v << 2 | v >> 4); }

char reason[160];

KvAnim *Refuse(const char *why) {
  std::snprintf(reason, sizeof reason, "%s", why);
  return nullptr;
}

}  // namespace

// Room for a file of `size` bytes, for the page to fill and hand to kv_open.
KV_EXPORT(kv_file) BYTE *kv_file(uint32_t size) { return static_cast<BYTE *>(std::malloc(size ? size : 1)); }

// Opens the file at `bytes` (from kv_file), which the animation then owns.
// Null when it holds no FLI or FLC animation or a picture too large, and
// the bytes are freed; kv_error then says why.
KV_EXPORT(kv_open) KvAnim *kv_open(BYTE *bytes, uint32_t size) {
  void *room = std::calloc(1, sizeof(KvAnim));
  KvAnim *a = room ? new (room) KvAnim{} : nullptr;
  if (a == nullptr || PlaybackOpenFile(a->p, bytes, size) != OpenResult::ok) {
    bool none = a == nullptr;
    std::free(a);
    std::free(bytes);
    return Refuse(none ? "out of memory for the frame surface" : "not an FLI or FLC animation");
  }
  uint16_t w = a->p.width, h = a->p.height;
  uint64_t pixels = static_cast<uint64_t>(eight(w)) * h;
  const uint32_t most = KV_MAX_BYTES / static_cast<uint32_t>(Fli_depth_bytes(a->p.depth) + 4);
  if (w > KV_MAX_SIDE || h > KV_MAX_SIDE || pixels > most) {
    PlaybackClose(a->p);
    std::free(a);
    std::free(bytes);
    std::snprintf(reason, sizeof reason,
                  "the picture is %u x %u, too large for the page (at most %u on a side and %u pixels)",
                  w, h, KV_MAX_SIDE, most);
    return nullptr;
  }
  if (a->p.depth != 8) a->row = static_cast<BYTE *>(std::malloc(4 * size_t(w) + 1));
  if ((a->p.depth != 8 && a->row == nullptr) || PlaybackAddSurface(a->p) != OpenResult::ok) {
    std::free(a->row);
    std::free(a);
    std::free(bytes);
    return Refuse("out of memory for the frame surface");
  }
  a->bytes = bytes;
  return a;
}

KV_EXPORT(kv_error) const char *kv_error() { return reason; }

// The 128-byte file header as read (little-endian fields).
KV_EXPORT(kv_header) const Fli_head *kv_header(KvAnim *a) { return &a->p.file->file_header; }

// The header's frame_count, width, height, aspectx and aspecty.
KV_EXPORT(kv_fields) const int32_t *kv_fields(KvAnim *a) {
  const Fli_head &h = a->p.file->file_header;
  const int32_t f[] = {h.frame_count, h.width, h.height, h.aspectx, h.aspecty};
  for (int i = 0; i < 5; ++i) a->fields[i] = f[i];
  return a->fields;
}

// The file's own period in ms to the nearest (0 or less: none): the header's
// speed, or in a file that carries sound the sound's (Fli_file_period).
KV_EXPORT(kv_speed_ms) double kv_speed_ms(KvAnim *a) {
  const Fli_ms ms = Fli_file_period(a->p.file);
  return static_cast<double>((ms.num + ms.den / 2) / ms.den);
}

// The delay word of the frame read last, its own period in ms (0: none, the
// header's speed holds).
KV_EXPORT(kv_delay_ms) int32_t kv_delay_ms(KvAnim *a) { return Fli_frame_delay(&a->p.file->frame_header); }

// Width and height as the desktop's Correct aspect shows the picture: its
// pixels in the shape of the file's display.
KV_EXPORT(kv_shown_size) const int32_t *kv_shown_size(KvAnim *a) {
  const Fli_head &h = a->p.file->file_header;
  uint16_t across, down;
  Fli_PixelAspect(&h, &across, &down);
  Fli_AspectSize(h.width, h.height, across, down, INT32_MAX, &a->shown[0], &a->shown[1]);
  return a->shown;
}

// Reads the next frame in the player's order: frames 1 to N + 1 (the ring
// frame), then the second frame again. 1: a palette chunk was seen; 0: not.
// The file's bytes are in this memory already: each body is decoded where
// it lies, with the results of the DOS reads.
KV_EXPORT(kv_next) int32_t kv_next(KvAnim *a) {
  int16_t changed = PlaybackStep(a->p);
  a->rect[0] = Xmin;
  a->rect[1] = Ymin;
  a->rect[2] = Xmax;
  a->rect[3] = Ymax;
  return changed;
}

// Frames read since the open or kv_first: past frame_count, the ring frame.
KV_EXPORT(kv_frame) int32_t kv_frame(KvAnim *a) { return a->p.frame; }

// Xmin, Ymin, Xmax, Ymax of the last frame, row 0 at the top, not put in order.
KV_EXPORT(kv_rect) const int16_t *kv_rect(KvAnim *a) { return a->rect; }

// 256 entries of blue, green, red, 0.
KV_EXPORT(kv_palette) const BYTE *kv_palette(KvAnim *a) { return a->p.block + 40; }

// The bits a pixel of the file: 8, or 15, 16 or 24 for a hi-colour file.
KV_EXPORT(kv_depth) int32_t kv_depth(KvAnim *a) { return a->p.depth; }

// Row y (0 at the top) of a hi-colour picture as width x (red, green, blue,
// 255); null for an 8-bit file, whose colours come from kv_palette.
KV_EXPORT(kv_rgba) const BYTE *kv_rgba(KvAnim *a, int32_t y) {
  const Playback &p = a->p;
  if (a->row == nullptr || y < 0 || y >= p.height) return nullptr;
  const BYTE *in = p.block + kPixelOffset + static_cast<size_t>(p.height - 1 - y) * p.rowBytes;
  BYTE *out = a->row;
  for (uint16_t x = 0; x < p.width; ++x, out += 4) {
    if (p.depth == 24) {  // blue, green, red
      out[0] = in[3 * x + 2], out[1] = in[3 * x + 1], out[2] = in[3 * x];
    } else {
      const unsigned v = in[2 * x] | unsigned{in[2 * x + 1]} << 8;
      out[0] = p.depth == 16 ? Wide5(v >> 11) : Wide5(v >> 10 & 31);
      out[1] = p.depth == 16 ? Wide6(v >> 5 & 63) : Wide5(v >> 5 & 31);
      out[2] = Wide5(v & 31);
    }
    out[3] = 255;
  }
  return a->row;
}

// The pixel rows, bottom row first, eight(width) bytes each (8 bits).
KV_EXPORT(kv_pixels) const BYTE *kv_pixels(KvAnim *a) { return a->p.block + kPixelOffset; }

// Back to where the open left it: colour table and pixels cleared, the file
// at its first frame; the next kv_next reads frame 1.
KV_EXPORT(kv_first) void kv_first(KvAnim *a) { PlaybackFirst(a->p); }

// The file's sound: its rate (0: no sound), a chunk's period in exact ms,
// and the chunk that stood before the frame read last (0 samples: none), its
// unsigned 8-bit samples valid until the next read.
KV_EXPORT(kv_sound_rate) int32_t kv_sound_rate(KvAnim *a) {
  Fli_sound first;
  return Fli_has_sound(a->p.file, &first) ? first.rate : 0;
}

KV_EXPORT(kv_sound_period_ms) double kv_sound_period_ms(KvAnim *a) {
  Fli_sound first;
  if (!Fli_has_sound(a->p.file, &first)) return 0;
  Fli_ms ms = Fli_sound_period(first);
  return static_cast<double>(ms.num) / static_cast<double>(ms.den);
}

KV_EXPORT(kv_sound_count) int32_t kv_sound_count(KvAnim *a) {
  Fli_sound s;
  return Fli_frame_sound(a->p.file, &s) ? static_cast<int32_t>(s.count) : 0;
}

KV_EXPORT(kv_sound_samples) const BYTE *kv_sound_samples(KvAnim *a) {
  Fli_sound s;
  return Fli_frame_sound(a->p.file, &s) ? s.samples : nullptr;
}

KV_EXPORT(kv_close) void kv_close(KvAnim *a) {
  PlaybackClose(a->p);
  std::free(a->row);
  std::free(a->bytes);
  std::free(a);
}
