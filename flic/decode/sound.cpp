// SPDX-License-Identifier: MIT
#include "flic/decode/sound.h"

#include <cstdlib>
#include <cstring>

bool Fli_sound_open(Fli_fptr fptr, const BYTE after_head[FLI_FRAME_HEAD_SIZE]) {
  if (Fli_le16(after_head + FLI_FRAME_AT_TYPE) != FLI_SOUND_TYPE) return false;
  fptr->sound = 1;
  // A sound chunk's header has the layout of a frame header, but the 32-bit field that holds a
  // frame's size here holds the sample count, which at one byte a sample is also the length of the
  // data that follows.
  fptr->sound_first_count = Fli_le32(after_head);
  fptr->sound_rate = Fli_le16(after_head + FLI_FRAME_AT_PAD);  // the sound header's second word
  return true;
}

bool Fli_has_sound(Fli_fptr fptr, Fli_sound *first) {
  if (fptr->sound == 0 || fptr->sound_rate == 0 || fptr->sound_first_count == 0 ||
      fptr->sound_first_count > FLI_SOUND_MAX_SAMPLES)
    return false;
  *first = Fli_sound{fptr->sound_rate, fptr->sound_first_count, nullptr};
  return true;
}

bool Fli_frame_sound(Fli_fptr fptr, Fli_sound *out) {
  Fli_sound first;
  // A chunk that kept nothing can still leave sound_samples pointing at the buffer of an earlier
  // one, so the count has to be tested as well as the pointer.
  if (fptr->sound_samples == nullptr || fptr->sound_count == 0 || !Fli_has_sound(fptr, &first)) return false;
  *out = Fli_sound{fptr->sound_rate, fptr->sound_count, fptr->sound_samples};
  return true;
}

// The period is kept as a fraction: 2205 samples at 22050 a second give 2205000 / 22050, which is
// 100 ms.
Fli_ms Fli_sound_period(const Fli_sound &first) { return {int64_t{first.count} * 1000, first.rate}; }

Fli_ms Fli_file_period(Fli_fptr fptr) {
  Fli_sound first;
  if (Fli_has_sound(fptr, &first)) return Fli_sound_period(first);
  return Fli_speed_exact_ms(fptr->file_header.type, fptr->file_header.speed);
}

bool Fli_is_sound_chunk(Fli_fptr fptr) { return fptr->sound != 0 && fptr->frame_header.type == FLI_SOUND_TYPE; }

uint32_t Fli_sound_kept(Fli_fptr fptr, int64_t avail) {
  const uint32_t count = static_cast<uint32_t>(fptr->frame_header.size);
  if (count > FLI_SOUND_MAX_SAMPLES) return 0;
  return avail < count ? static_cast<uint32_t>(avail < 0 ? 0 : avail) : count;
}

// Expects the file to stand right after the chunk's 16-byte header, with that header still in
// frame_header.
bool Fli_sound_step_dos(Fli_fptr fptr) {
  const uint32_t count = static_cast<uint32_t>(fptr->frame_header.size);
  const int32_t at = _dos_tell(fptr->fh), end = at < 0 ? -1 : _dos_lseek(fptr->fh, 0, 2);
  if (at < 0 || end < 0) return false;
  const int64_t avail = end < at ? 0 : int64_t{end} - at;
  uint32_t kept = Fli_sound_kept(fptr, avail);
  if (kept > fptr->sound_buffer_size) {
    // The buffer only grows and is reused from chunk to chunk. When realloc fails the old block
    // stays valid, so pointer and size are changed only on success.
    BYTE *bigger = static_cast<BYTE *>(std::realloc(fptr->sound_buffer, kept));
    if (bigger != nullptr) {
      fptr->sound_buffer = bigger;
      fptr->sound_buffer_size = kept;
    } else {
      kept = 0;  // no room for the samples: the chunk is stepped over silent
    }
  }
  // Measuring the file moved the position to its end, so it goes back to the first sample before
  // the read.
  if (_dos_lseek(fptr->fh, at, 0) < 0) return false;
  uint32_t nread = 0;
  if (kept > 0 && _Dos_read(fptr->fh, fptr->sound_buffer, kept, &nread) != 0) return false;
  fptr->sound_samples = fptr->sound_buffer;
  fptr->sound_count = nread;
  // Past the chunk; a count running past the end of the file stops there,
  // where reading on gives zeros as it would past the chunk.
  const int64_t next = int64_t{at} + (avail < count ? avail : int64_t{count});
  // With at = 1000, the end at 1600 and a count of 5000, avail is 600 and next is 1600. This bound
  // also keeps next within 32 bits for a huge count.
  return _dos_lseek(fptr->fh, static_cast<int32_t>(next), 0) >= 0;
}

bool Fli_read_frame_header(Fli_fptr fptr) {
  uint32_t nread;
  if (_Dos_read(fptr->fh, &fptr->frame_header, sizeof(Fli_frame), &nread) != 0) return false;
  // Cleared before the loop, so a frame with no sound chunk in front of it does not hand out the
  // previous frame's samples again.
  fptr->sound_samples = nullptr;
  while (Fli_is_sound_chunk(fptr)) {
    if (!Fli_sound_step_dos(fptr)) return false;
    if (_Dos_read(fptr->fh, &fptr->frame_header, sizeof(Fli_frame), &nread) != 0) return false;
  }
  return true;
}

// Past the end of the file the reads give zeros either way, so the body is
// passed over by its size alone.
int16_t Fli_skip_next_frame(Fli_fptr fptr) {
  if (!Fli_read_frame_header(fptr)) return -1;
  // The stored size includes the 16-byte header: a size of 100 leaves a body of 84.
  const int32_t body = fptr->frame_header.size < FLI_FRAME_HEAD_SIZE ? 0 : fptr->frame_header.size - FLI_FRAME_HEAD_SIZE;
  fptr->frame_header.size = body;
  fptr->frame_len = 0;
  if (body > 0) _dos_lseek(fptr->fh, body, 1);
  // Zero means not yet known, so only the first frame passed sets it, to the position where the
  // next one starts.
  if (fptr->secondframe == 0) fptr->secondframe = _dos_tell(fptr->fh);
  return 0;
}
