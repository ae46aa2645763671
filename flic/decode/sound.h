// Sound chunks: a file that carries sound keeps a FLI_SOUND_TYPE chunk
// before its frames, the first right after the file header. The frame
// readers step over them and keep the last one's samples for the player.
#pragma once
#include <cstdint>

#include "flic/decode/fli.h"

struct Fli_sound {
  uint16_t rate;        // samples a second (the same for the whole file)
  uint32_t count;       // samples in the chunk
  const BYTE *samples;  // unsigned 8-bit mono; valid until the next frame read
};

// Whether the file carries sound, known from the open: a sound chunk stands
// right after its header. *first then holds that chunk's rate and count
// (its samples pointer is null).
bool Fli_has_sound(Fli_fptr fptr, Fli_sound *first);

// The sound chunk that stood right before the frame last read, if one did.
bool Fli_frame_sound(Fli_fptr fptr, Fli_sound *out);
