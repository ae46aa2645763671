// SPDX-License-Identifier: MIT
// Byte-oriented image chunks: DELTA_FLI, BYTE_RUN and FLI_COPY. Each packet
// is one run written straight into its row, with the dirty rectangle widened
// as the pixel writers would widen it.
#include <cstring>

#include "flic/decode/fli.h"
#include "flic/decode/surface.h"

using fli_detail::CopyRun;
using fli_detail::Dirty;
using fli_detail::FillRun;
using fli_detail::Surface;
using fli_detail::Word;
using fli_detail::SurfaceOf;

void Fli_DoLCChunk(const BYTE *frame_buffer_ptr, BYTE *biptr, const BYTE *end) {
  const BYTE *p = frame_buffer_ptr;
  if (end - p < 4) return;
  Surface s = SurfaceOf(biptr);
  Dirty d = Dirty::Load();
  int16_t lineno = static_cast<int16_t>(Word(p));
  uint16_t nlines = Word(p + 2);
  p += 4;
  while (nlines != 0 && p < end) {
    uint8_t npackets = *p++;
    uint16_t colno = 0;
    BYTE *row = s.RowOrNull(lineno);
    while (npackets != 0) {
      if (end - p < 2) goto done;
      colno = static_cast<uint16_t>(colno + p[0]);
      int8_t rep = static_cast<int8_t>(p[1]);
      p += 2;
      int16_t x = static_cast<int16_t>(colno);
      if (rep < 0) {  // one byte repeated -rep times
        if (p >= end) goto done;
        int32_t n = -rep;
        d.Widen(x, static_cast<int16_t>(x + n - 1), lineno);
        FillRun(row, s.width, x, *p++, n);
        colno = static_cast<uint16_t>(colno + n);
      } else if (rep > 0) {  // rep literal bytes
        if (end - p < rep) goto done;
        d.Widen(x, static_cast<int16_t>(x + rep - 1), lineno);
        CopyRun(row, s.width, x, p, rep);
        p += rep;
        colno = static_cast<uint16_t>(colno + rep);
      }
      --npackets;
    }
    --nlines;
    ++lineno;
  }
done:
  d.Store();
}

// Lines 0 to height - 1. A line with a packet count is ended by that count
// alone: the decoder neither stops at the width nor fills a line whose
// packets run out. A count of 0 (a line of more than 255 packets) takes
// packets until the line's pixels reach `width`, or the payload ends.
void Fli_DoBrunChunk(const BYTE *frame_buffer_ptr, uint16_t width, int16_t height, BYTE *biptr,
                     const BYTE *end) {
  const BYTE *p = frame_buffer_ptr;
  Surface s = SurfaceOf(biptr);
  Dirty d = Dirty::Load();
  for (int16_t lineno = 0; lineno < height; ++lineno) {
    if (p >= end) break;
    uint8_t npackets = *p++;
    const bool toWidth = npackets == 0;
    int32_t pixels = 0;
    uint16_t colno = 0;
    BYTE *row = s.RowOrNull(lineno);
    while (toWidth ? pixels < width : npackets != 0) {
      if (p >= end) goto done;
      int8_t rep = static_cast<int8_t>(*p++);
      int16_t x = static_cast<int16_t>(colno);
      if (rep > 0) {  // one byte repeated rep times (the reverse of DELTA_FLI)
        if (p >= end) goto done;
        d.Widen(x, static_cast<int16_t>(x + rep - 1), lineno);
        FillRun(row, s.width, x, *p++, rep);
        colno = static_cast<uint16_t>(colno + rep);
        pixels += rep;
      } else if (rep < 0) {  // -rep literal bytes
        int32_t n = -rep;
        if (end - p < n) goto done;
        d.Widen(x, static_cast<int16_t>(x + n - 1), lineno);
        CopyRun(row, s.width, x, p, n);
        p += n;
        colno = static_cast<uint16_t>(colno + n);
        pixels += n;
      }
      if (!toWidth) --npackets;
    }
  }
done:
  d.Store();
}

// `width` bytes a line (the animation's width, not the surface's) for every
// surface line; the columns from `width` on keep their values.
void Fli_DoCopyChunk(const BYTE *frame_buffer_ptr, uint16_t width, BYTE *biptr, const BYTE *end) {
  const BYTE *p = frame_buffer_ptr;
  Surface s = SurfaceOf(biptr);
  if (width == 0) return;
  Dirty d = Dirty::Load();
  for (int16_t y = 0; y < s.height && p < end; ++y) {
    int32_t n = width;
    if (end - p < n) n = static_cast<int32_t>(end - p);
    // One PutPixel per column 0 .. n - 1, the column taken as signed 16-bit.
    int16_t left = n > 32768 ? INT16_MIN : 0;
    int16_t right = n > 32768 ? INT16_MAX : static_cast<int16_t>(n - 1);
    d.Widen(left, right, y);
    CopyRun(s.RowOrNull(y), s.width, 0, p, n);
    p += n;
  }
  d.Store();
}
