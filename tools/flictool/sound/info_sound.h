// SPDX-License-Identifier: MIT
// info's lines for a file that carries sound (flictool sound, sound.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

#include "flic/format.h"

// What the sound chunks of a file hold: the first chunk's rate and samples
// (the frame period), the chunks, and the samples the player plays in all.
struct InfoSound {
  uint16_t rate = 0;
  uint32_t samplesAChunk = 0;
  size_t chunks = 0;
  size_t samples = 0;
};

// The sound of a file with a sound chunk right after its header, which info
// has seen there (the file is read whole); false for any other file.
bool ReadInfoSound(int fd, int64_t file_size, InfoSound *out);

// After the header's lines: the rate, the samples a chunk, the chunks and
// the length.
void PrintInfoSound(const InfoSound &s);

// In the frame walk of such a file: for a sound chunk's header, a line when
// `print` and `at` moved past the chunk; false, with nothing said, for a frame's.
bool InfoSoundChunk(const Fli_frame &f, int64_t &at, bool print);
