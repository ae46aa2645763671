// SPDX-License-Identifier: MIT
#include "flic/play/open_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "flic/decode/sound.h"
#include "flic/decode/short_head.h"
#include "host/base/kernel.h"

Fli_fptr Fli_open_bytes(const BYTE *data, size_t size, int64_t *pos) {
  Fli_fptr fptr = static_cast<Fli_fptr>(std::malloc(sizeof(Fli_file)));
  if (fptr == nullptr) return nullptr;
  std::memset(fptr, 0, sizeof(Fli_file));
  fptr->fh = -1;
  fptr->frame_buffer_handle = GlobalAlloc(GMEM_MOVEABLE, FLI_FRAME_BUFFER_SIZE);
  if (fptr->frame_buffer_handle == 0) {
    std::free(fptr);
    return nullptr;
  }
  fptr->frame_buffer = static_cast<BYTE *>(GlobalLock(fptr->frame_buffer_handle));
  fptr->frame_buffer_ptr = fptr->frame_buffer;
  fptr->frame_buffer_size = FLI_FRAME_BUFFER_SIZE;
  const size_t head = size < sizeof(Fli_head) ? size : sizeof(Fli_head);
  if (head > 0) std::memcpy(&fptr->file_header, data, head);  // the rest stays 0, as a short read leaves it
  if (Fli_is_short_head(reinterpret_cast<const uint8_t *>(&fptr->file_header))) {
    Fli_short_head_as_fli(&fptr->file_header);
    fptr->short_head = 1;
    *pos = fptr->firstframe = FLI_SHORT_HEAD_SIZE;
    return fptr;
  }
  const uint16_t type = fptr->file_header.type;
  if (Fli_file_depth(type, fptr->file_header.bits_a_pixel) == 0) {
    Fli_close(fptr);
    return nullptr;
  }
  if (size >= FLI_HEAD_SIZE) {
    BYTE after[FLI_FRAME_HEAD_SIZE] = {};  // zeros past the end, as a short read leaves them
    std::memcpy(after, data + FLI_HEAD_SIZE, std::min<size_t>(sizeof after, size - FLI_HEAD_SIZE));
    if (Fli_sound_open(fptr, after)) {
      *pos = FLI_HEAD_SIZE;  // the first sound chunk, whatever oframe1 says
      fptr->firstframe = FLI_HEAD_SIZE;
      return fptr;
    }
  }
  // A seek to a negative oframe1 fails and leaves the file after the header.
  *pos = static_cast<int64_t>(head);
  if (type != FLI_TYPE && fptr->file_header.oframe1 >= 0) *pos = fptr->file_header.oframe1;
  fptr->firstframe = static_cast<int32_t>(*pos);
  return fptr;
}
