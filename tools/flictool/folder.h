// The folder that `unpack` writes and `pack` reads: frame-0001.png on, one
// indexed PNG per frame, flic.json with the rest, ring.png when the ring
// frame shows something other than frame 1.
#pragma once
#include <cstdint>
#include <string>

#include "encode.h"

inline constexpr const char *kJsonName = "flic.json";
inline constexpr const char *kRingName = "ring.png";

// "frame-0001.png" for n = 1.
std::string FrameName(uint32_t n);

// The first entry of DIR that unpack would write over (a frame, ring.png,
// flic.json), or an empty string.
std::string FolderLeftover(const std::string &dir);

struct PackOptions {
  bool fli = false;     // write an FLI
  int32_t speedMs = -1;  // --speed, or -1
  bool quantize = false; // --quantize: reduce frames of more than 256 colours
};

// Reads DIR into `src` for an FLC (or FLI, as `opt` says). On bad input
// prints one line naming the file and the field and returns false.
bool ReadFolder(const std::string &dir, const PackOptions &opt, FlicSource &src);
