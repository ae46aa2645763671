// SPDX-License-Identifier: MIT
// An animation whose bytes lie whole in memory (a page's file, a window of
// a mapping), opened as Fli_open opens one by name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "flic/decode/fli.h"

// The same record as Fli_open gives for a file holding these `size` bytes,
// with no DOS file open (fh is -1): the header read with zeros past the end,
// and *pos the position the DOS reads and seek would have left, the first
// frame. Frames are then read with Fli_read_frame_in_memory from *pos. NULL
// when the record or the frame buffer cannot be had or the header has
// another type or depth. Fli_close lets it go (closing no file).
Fli_fptr Fli_open_bytes(const BYTE *data, size_t size, int64_t *pos);
