// SPDX-License-Identifier: MIT
// info's lines for a file that carries sound (flictool sound, sound.cpp).
#pragma once
#include <cstdint>

#include "flic/format.h"

// After the header's lines: the rate, the samples a chunk, the chunks and
// the length, for a file with a sound chunk right after its header. Gives
// whether it has one: its frame walk then starts right after the header.
bool InfoSoundHead(int fd, int64_t file_size);

// In the frame walk of such a file: for a sound chunk's header, a line when
// `print` and `at` moved past the chunk; false, with nothing said, for a frame's.
bool InfoSoundChunk(const Fli_frame &f, int64_t &at, bool print);
