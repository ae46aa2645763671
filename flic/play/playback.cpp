// SPDX-License-Identifier: MIT
// The player's order over a surface of its own: open from bytes held, the
// surface, each step, the return to the second frame after the ring frame
// and to the first on request.
#include "flic/play/playback.h"

#include <cerrno>
#include <cstring>

#include "flic/decode/frame_in_memory.h"
#include "flic/play/open_bytes.h"
#include "host/api/gdi.h"
#include "host/base/kernel.h"

namespace {

// A frame from the bytes held, each body decoded where it lies.
int16_t HeldNextFrame(Playback &p) {
  Fli_bytes bytes{p.map, p.mapSize, p.pos};
  int16_t changed = Fli_read_frame_in_memory(p.file, p.block, &bytes);
  p.pos = bytes.pos;
  return changed;
}

}  // namespace

OpenResult PlaybackAddSurface(Playback &p) {
  p.width = p.file->file_header.width;
  p.height = p.file->file_header.height;
  p.depth = static_cast<uint8_t>(Fli_file_depth(p.file->file_header.type, p.file->file_header.bits_a_pixel));
  p.stride = eight(p.width);
  p.rowBytes = Fli_surface_row_bytes(p.width, p.depth);
  const uint64_t bytes = Fli_surface_bytes(p.width, p.height, p.depth);
  if (bytes <= UINT32_MAX) p.surface = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes));
  if (p.surface != 0) p.block = static_cast<BYTE *>(GlobalLock(p.surface));
  if (p.block == nullptr) {
    PlaybackClose(p);
    return OpenResult::no_surface;
  }
  Fli_surface_header(p.block, p.width, p.height, p.depth);
  return OpenResult::ok;
}

OpenResult PlaybackOpenFile(Playback &p, const BYTE *data, size_t size) {
  p = Playback{};
  p.file = Fli_open_bytes(data, size, &p.pos);
  if (p.file == nullptr) return OpenResult::not_animation;
  p.map = data;
  p.mapSize = size;
  p.width = p.file->file_header.width;
  p.height = p.file->file_header.height;
  p.depth = static_cast<uint8_t>(Fli_file_depth(p.file->file_header.type, p.file->file_header.bits_a_pixel));
  return OpenResult::ok;
}

OpenResult PlaybackOpenBytes(Playback &p, const BYTE *data, size_t size) {
  OpenResult r = PlaybackOpenFile(p, data, size);
  return r == OpenResult::ok ? PlaybackAddSurface(p) : r;
}

int16_t PlaybackStep(Playback &p) {
  if (p.frame > static_cast<int32_t>(p.file->file_header.frame_count)) {
    if (p.map == nullptr) Fli_GotoSecondFrame(p.file);
    else if (p.file->secondframe >= 0) p.pos = p.file->secondframe;  // a failed seek stays
    p.frame = 1;
  }
  errno = 0;
  int16_t changed = p.readMapped ? p.readMapped(p) : p.map ? HeldNextFrame(p) : Fli_read_next_frame(p.file, p.block);
  if (changed < 0) {
    if (errno == 0) errno = EIO;
    return -1;
  }
  p.frame++;
  return changed;
}

void PlaybackFirst(Playback &p) {
  const BITMAPINFOHEADER *bi = reinterpret_cast<const BITMAPINFOHEADER *>(p.block);
  // A hi-colour surface keeps what follows its header (a 5-6-5 one its masks).
  const uint32_t from = bi->biBitCount == 8 ? bi->biSize : kPixelOffset;
  hmemset(p.block + from, 0, static_cast<int32_t>(kPixelOffset - from + bi->biSizeImage));
  if (p.map == nullptr) Fli_GotoFirstFrame(p.file);
  else p.pos = p.file->firstframe;
  p.frame = 0;
}

int32_t PlaybackNextFrame(const Playback &p) {
  return p.frame > static_cast<int32_t>(p.file->file_header.frame_count) ? 2 : p.frame + 1;
}

bool PlaybackWrotePixels(const Playback &p) {
  // The frame reader leaves the body length in frame_header.size.
  if (p.file->frame_header.size <= 0) return false;
  return Ymin <= Ymax;
}

void PlaybackClose(Playback &p) {
  if (p.unmap != nullptr) p.unmap(p);
  if (p.file != nullptr) Fli_close(p.file);
  if (p.surface != 0) {
    GlobalUnlock(p.surface);
    GlobalFree(p.surface);
  }
  p = Playback{};
}

