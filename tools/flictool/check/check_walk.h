// SPDX-License-Identifier: MIT
// What the file walk and the chunk payload checks share.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "check.h"

// Collects one file's problems: at most kMaxProblems are kept, the rest
// counted. Problems found in bytes past the end of the file (which the
// player reads as 0) are dropped: the truncation is the one problem there.
class Findings {
 public:
  Findings(CheckReport &r, int64_t file_size) : report_(r), size_(file_size) {}
  // `evidence`: the last byte the finding rests on, when past `offset`.
  void Add(uint32_t frame, int64_t offset, const char *kind, std::string detail, int64_t evidence = -1);
  // A chunk the player skips: counted by type, listed as one note a type.
  void Skipped(int16_t type, uint32_t frame, int64_t offset);
  // Writes the notes for the skipped chunks and the problems left out.
  void Finish();

 private:
  struct SkipCount {
    uint32_t count = 0, frame = 0;
    int64_t offset = 0;
  };
  CheckReport &report_;
  int64_t size_;
  size_t dropped_ = 0;
  std::map<int16_t, SkipCount> skipped_;
};

// The picture as the decoder sees it: the header's width and height, and the
// surface's biWidth and biHeight taken as signed 16-bit numbers.
struct Geometry {
  uint16_t width = 0, height = 0;
  int32_t surfW = 0, surfH = 0;  // 0 when the signed value is not above 0
  int32_t picW = 0, picH = 0;    // the visible picture inside the surface
  int pixelBytes = 1;            // 2 or 3 in a hi-colour file

  static Geometry Of(uint16_t width, uint16_t height, int depth = 8);
};

// One chunk as the decoder would get it: the payload and its end, cut at the
// end of the frame body.
struct ChunkSite {
  uint32_t frame = 0;
  int64_t offset = 0;  // file offset of the chunk header
  const uint8_t *payload = nullptr;
  const uint8_t *end = nullptr;
  bool cut = false;  // the chunk runs past its frame, reported already
};

// Checks the payload of a chunk type the decoder knows and returns about how
// many pixel bytes decoding it writes, the measure of the playing work.
// Returns -1 for a type the player skips.
int64_t CheckChunkPayload(int16_t type, const ChunkSite &site, const Geometry &g, Findings &f);

std::string Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
