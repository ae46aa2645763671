// SPDX-License-Identifier: MIT
// Sound chunks: a file that carries sound keeps a FLI_SOUND_TYPE chunk
// before its frames, the first right after the file header. The frame
// readers step over them and keep the last one's samples for the player.
// A file with no sound chunk right after its header is read as before: every
// 16-byte header at a frame position is a frame.
#pragma once
#include <cstdint>

#include "flic/decode/fli.h"

struct Fli_sound {
  uint16_t rate;        // samples a second (the same for the whole file)
  uint32_t count;       // samples in the chunk
  const BYTE *samples;  // unsigned 8-bit mono; valid until the next frame read
};

// The most samples a chunk's sound is kept with (16 s at the highest rate).
// A longer chunk is stepped over and its sound left out.
#define FLI_SOUND_MAX_SAMPLES (1u << 20)

// Whether the file carries sound, known from the open: a sound chunk stands
// right after its header. *first then holds that chunk's rate and count
// (its samples pointer is null). False too for a rate of 0 or a first chunk
// of 0 or more than FLI_SOUND_MAX_SAMPLES samples: the chunks are still
// stepped over, but there is no sound to play.
bool Fli_has_sound(Fli_fptr fptr, Fli_sound *first);

// The sound chunk that stood right before the frame last read, if one did
// and the file has sound. A chunk cut by the end of the file gives the
// samples the file holds.
bool Fli_frame_sound(Fli_fptr fptr, Fli_sound *out);

// The frame period of a file with sound: the samples a chunk over the rate,
// as exact ms. The header's speed does not hold in such files.
Fli_ms Fli_sound_period(const Fli_sound &first);

// The file's own frame period: Fli_sound_period for a file with sound,
// else the header's speed (Fli_speed_exact_ms).
Fli_ms Fli_file_period(Fli_fptr fptr);

// For the readers. The open: `after_head` is the 16 bytes right after the
// file header (zeros past the end of the file); sets the sound fields and
// gives whether the file is read with sound chunks.
bool Fli_sound_open(Fli_fptr fptr, const BYTE after_head[FLI_FRAME_HEAD_SIZE]);
// Whether the frame header just read is a sound chunk's, to be stepped over.
bool Fli_is_sound_chunk(Fli_fptr fptr);
// The samples of the sound chunk whose header was just read that are kept,
// `avail` bytes of the file lying past its header: its count cut to avail,
// or 0 for a count past FLI_SOUND_MAX_SAMPLES.
uint32_t Fli_sound_kept(Fli_fptr fptr, int64_t avail);
// The DOS reader's step: reads the chunk's kept samples into the sound
// buffer and leaves the file after the chunk (at most at its end). False on
// a read error.
bool Fli_sound_step_dos(Fli_fptr fptr);
// Reads the next frame header through DOS, stepping over the sound chunks
// before it (the last one's samples kept). False on a read error.
bool Fli_read_frame_header(Fli_fptr fptr);
// Steps over the next frame as Fli_read_next_frame would read it, sound
// chunks and all, but passes over its body unread: for a reader that wants
// only the frames' sound. Returns -1 on a read error, else 0.
int16_t Fli_skip_next_frame(Fli_fptr fptr);
