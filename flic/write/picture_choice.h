// SPDX-License-Identifier: MIT
// What the picture chunk encoders of every depth share: the frame of a
// line-compressed delta (DELTA_FLC, DTA_LC) and the choice of the smallest
// picture chunk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "flic/write/encode.h"

// Words skipping `skipped` unchanged lines, at most 16384 a word.
inline void PutLineSkips(Bytes &out, int skipped) {
  for (; skipped > 0; skipped -= skipped > 16384 ? 16384 : skipped)
    AppendLe16(out, static_cast<uint16_t>(0x10000 - (skipped > 16384 ? 16384 : skipped)));
}

// A line-compressed delta chunk of `type` over lines of `row` bytes: a word
// counting the changed lines, then skip words for the unchanged ones and
// what putLine(prev line, line) appends for each changed one. False,
// appending nothing, when putLine gives up (returns false) or no line changed.
template <typename PutLine>
bool LineDeltaChunk(int16_t type, const uint8_t *prev, const uint8_t *cur, size_t row, int h, Bytes &out,
                    PutLine putLine) {
  const size_t start = out.size();
  const size_t at = BeginChunk(out, type);
  const size_t nlinesAt = out.size();
  AppendLe16(out, 0);
  int nlines = 0, skipped = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t *p = prev + size_t(y) * row, *q = cur + size_t(y) * row;
    if (std::memcmp(p, q, row) == 0) {
      ++skipped;
      continue;
    }
    PutLineSkips(out, skipped);
    skipped = 0;
    if (!putLine(p, q)) {
      out.resize(start);
      return false;
    }
    ++nlines;
  }
  if (nlines == 0) {
    out.resize(start);
    return false;
  }
  PutLe16(out, nlinesAt, static_cast<uint16_t>(nlines));
  EndChunk(out, at);
  return true;
}

// One depth's picture chunks, for the choice of the smallest.
struct PictureEncoders {
  PictureKind deltaKind, runKind, copyKind;
  std::function<bool(Bytes &)> delta;               // false: no delta of this frame
  std::function<bool(Bytes &, size_t budget)> run;  // false: more than budget bytes (or none)
  size_t leastRun;                                  // the fewest bytes the run chunk takes
  std::function<void(Bytes &)> copy;                // null: no copy chunk
};

// The smallest of no chunk (not for `first`), BLACK, the delta (not for
// `first`), the run and the copy chunk that turns `prev` into `cur`, both
// `n` bytes; appended to `out`.
PictureKind SmallestPicture(const uint8_t *prev, const uint8_t *cur, size_t n, bool first,
                            const PictureEncoders &e, Bytes &out);
