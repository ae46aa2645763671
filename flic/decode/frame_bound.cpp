// SPDX-License-Identifier: MIT
#include "flic/decode/frame_bound.h"

#include "flic/decode/frame_surface.h"
#include "host/base/kernel.h"

int64_t Fli_frame_bound(uint16_t width, uint16_t height, int pixelBytes) {
  // The int64_t operand keeps the whole product in 64 bits: 65535 x 65535 at 3 bytes a pixel gives
  // about 25.8 billion. A 320 x 200 picture at 1 byte gives 128000 + 65536 = 193536.
  const int64_t bound = 2 * int64_t{width} * height * pixelBytes + 64 * 1024;
  return bound > FLI_FRAME_BUFFER_SIZE ? bound : FLI_FRAME_BUFFER_SIZE;
}

int Fli_file_pixel_bytes(const Fli_head *head) {
  const int depth = Fli_file_depth(head->type, head->bits_a_pixel);
  return depth == 0 ? 1 : Fli_depth_bytes(depth);
}

int32_t Fli_body_bytes(uint16_t width, uint16_t height, int32_t body, int64_t avail, int pixelBytes) {
  if (body <= FLI_FRAME_BUFFER_SIZE) return body;
  if (body > Fli_frame_bound(width, height, pixelBytes)) return FLI_FRAME_BUFFER_SIZE;
  if (avail >= body) return body;
  // Here avail is below body, so the cast cannot overflow, and a truncated file asks for no more
  // buffer than the bytes it still holds.
  return avail > FLI_FRAME_BUFFER_SIZE ? static_cast<int32_t>(avail) : FLI_FRAME_BUFFER_SIZE;
}

bool Fli_frame_buffer_hold(Fli_fptr fptr, int32_t n) {
  if (n <= fptr->frame_buffer_size) return true;
  // The new block is had before the old one goes, so a failure leaves the old buffer usable. Old
  // contents are not carried over: call this before reading the body.
  HGLOBAL bigger = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n));
  if (bigger == 0) return false;
  GlobalUnlock(fptr->frame_buffer_handle);
  GlobalFree(fptr->frame_buffer_handle);
  fptr->frame_buffer_handle = bigger;
  fptr->frame_buffer = fptr->frame_buffer_ptr = static_cast<BYTE *>(GlobalLock(bigger));
  fptr->frame_buffer_size = n;
  return true;
}
