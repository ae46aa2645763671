// SPDX-License-Identifier: MIT
// The folder that `unpack` writes and `pack` reads: frame-0001.png on, one
// indexed PNG per frame, flic.json with the rest, ring.png when the ring
// frame shows something other than frame 1.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "flic/write/encode.h"

inline constexpr const char *kJsonName = "flic.json";
inline constexpr const char *kRingName = "ring.png";

// "frame-0001.png" for n = 1.
std::string FrameName(uint32_t n);

// The first entry of DIR that unpack would write over (a frame, ring.png,
// flic.json), or an empty string.
std::string FolderLeftover(const std::string &dir);

// Whether the decoder draws a chunk of this type in a file of `depth` (8:
// palettes and pictures; hi-colour: the pictures of its chunk kinds, not
// palettes or DELTA_FLI). Other chunks are kept as skipped chunks.
bool ChunkDrawn(int16_t type, int depth);

struct PackOptions {
  bool fli = false;     // write an FLI
  int32_t speedMs = -1;  // --speed, or -1
  bool quantize = false; // --quantize: reduce frames of more than 256 colours
};

// Reads DIR's flic.json, frame 1 and ring.png into `src` for an FLC (or FLI,
// as `opt` says); the frames come from the source returned, which needs
// `src` while it is used. On bad input prints one line naming the file and
// the field and returns null.
std::unique_ptr<FrameSource> ReadFolder(const std::string &dir, const PackOptions &opt, FlicSource &src);
