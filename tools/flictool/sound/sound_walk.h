// SPDX-License-Identifier: MIT
// The sound chunks of a file whose bytes are held, found as the frame readers
// find them: a file carries sound when a sound chunk stands right after its
// header, and each frame position from there on holds either a sound chunk
// or a frame. For flictool's sound, info, check, unpack and pack.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SoundChunkAt {
  int64_t offset = 0;      // of the chunk's header in the file
  uint32_t count = 0;      // the samples its size says
  uint16_t rate = 0;       // its sound header's rate
  uint32_t before = 0;     // the frames at frame positions before it: it precedes frame before + 1
  const uint8_t *samples = nullptr;
  uint32_t held = 0;       // the samples the file holds: count cut by the end of the file
};

struct SoundWalk {
  std::vector<SoundChunkAt> chunks;  // empty: the file carries no sound
  uint32_t frames = 0;               // the frames at frame positions in the whole file
};

SoundWalk WalkSound(const uint8_t *data, size_t size);

// The samples of every chunk in file order, those the readers play: each
// chunk's held samples, none of a chunk past FLI_SOUND_MAX_SAMPLES.
std::vector<uint8_t> SoundSamples(const SoundWalk &w);

// Reads a whole file; false with errno set when it cannot.
bool ReadWhole(const char *name, std::vector<uint8_t> &out);
