// SPDX-License-Identifier: MIT
#include "flic/decode/frame_in_memory.h"

#include "flic/decode/frame_bound.h"
#include "flic/decode/sound.h"

#include <algorithm>
#include <cstring>

namespace {

// A DOS read at file->pos: what lies past the end of the file reads as 0.
void Read(Fli_bytes *file, void *dst, uint32_t count) {
  size_t avail = file->pos < int64_t(file->size) ? std::min<size_t>(count, file->size - size_t(file->pos)) : 0;
  if (avail > 0) std::memcpy(dst, file->data + file->pos, avail);
  std::memset(static_cast<BYTE *>(dst) + avail, 0, count - avail);
  file->pos += int64_t(avail);
}

}  // namespace

int16_t Fli_read_frame_in_memory(Fli_fptr fptr, BYTE *biptr, Fli_bytes *file) {
  BYTE *const own = fptr->frame_buffer;
  Fli_start_frame(biptr);
  Read(file, &fptr->frame_header, sizeof(Fli_frame));
  fptr->sound_samples = nullptr;
  while (Fli_is_sound_chunk(fptr)) {  // stepped over where it lies; the last one's samples are kept
    const int64_t avail = file->pos < int64_t(file->size) ? int64_t(file->size) - file->pos : 0;
    const uint32_t count = static_cast<uint32_t>(fptr->frame_header.size);
    fptr->sound_count = Fli_sound_kept(fptr, avail);
    fptr->sound_samples = file->data + (avail > 0 ? file->pos : 0);
    file->pos += avail < count ? avail : int64_t{count};
    Read(file, &fptr->frame_header, sizeof(Fli_frame));
  }
  int32_t body = fptr->frame_header.size < FLI_FRAME_HEAD_SIZE ? 0 : fptr->frame_header.size - FLI_FRAME_HEAD_SIZE;
  fptr->frame_header.size = body;
  fptr->frame_len = 0;
  if (body > 0) {
    const int64_t avail = file->pos < int64_t(file->size) ? int64_t(file->size) - file->pos : 0;
    // A body read past FLI_FRAME_BUFFER_SIZE ends within the file, so it is decoded in place.
    int32_t n = Fli_body_bytes(fptr->file_header.width, fptr->file_header.height, body, avail,
                               Fli_file_pixel_bytes(&fptr->file_header));
    fptr->frame_len = n;
    if (file->pos + n <= int64_t(file->size)) {
      fptr->frame_buffer = const_cast<BYTE *>(file->data + file->pos);  // the decoders only read it
      file->pos += n;
    } else {
      Read(file, own, uint32_t(n));  // cut by the end of the file: zeros after it
    }
    fptr->frame_buffer_ptr = fptr->frame_buffer;
    file->pos += body - n;  // what is not read is passed over
  }
  if (fptr->secondframe == 0) fptr->secondframe = file->pos > INT32_MAX ? -1 : int32_t(file->pos);
  int16_t changed = Fli_process_frame(fptr, biptr);
  fptr->frame_buffer = fptr->frame_buffer_ptr = own;
  return changed;
}
