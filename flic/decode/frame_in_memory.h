// SPDX-License-Identifier: MIT
// Frames of a file that lies whole in memory (a mapping, a page's bytes):
// the same results as Fli_read_next_frame's DOS reads, but a body that lies
// wholly inside the bytes is decoded where it lies instead of being copied
// into the frame buffer first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "flic/decode/fli.h"

struct Fli_bytes {
  const BYTE *data;
  size_t size;
  int64_t pos;  // the file position, moved as the DOS reads and seeks would move it
};

// Reads the next frame at file->pos into biptr and moves pos past it, as
// Fli_read_next_frame does through DOS: what lies past the end reads as
// zeros, a body longer than it reads (flic/decode/frame_bound.h) is cut
// and the rest passed over, and the first call records the second frame's offset. Returns 1
// when the frame held a palette chunk, else 0. The file's own frame buffer
// is in place again afterwards.
int16_t Fli_read_frame_in_memory(Fli_fptr fptr, BYTE *biptr, Fli_bytes *file);
