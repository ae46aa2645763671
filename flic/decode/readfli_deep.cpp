// SPDX-License-Identifier: MIT
// Hi-colour image chunks, on a surface of 15, 16 or 24 bits a pixel:
// DTA_BRUN, DTA_COPY and FLI_COPY, DTA_LC and DELTA_FLC, and BYTE_RUN over
// the line's bytes. Columns count pixels in 32 bits; every write is clipped
// to the surface and widens the dirty rectangle by the pixels it wrote.
#include <cstring>

#include "flic/decode/fli.h"
#include "flic/decode/surface.h"

using fli_detail::Dirty;
using fli_detail::Surface;
using fli_detail::SurfaceOf;
using fli_detail::Word;

namespace {

// Clips the run of n pixels from column x of row y to the surface and
// widens the dirty rectangle by what is left; false when nothing is.
bool ClipWiden(const Surface &s, int32_t y, int32_t &x, int32_t &n, int32_t &lead, Dirty &d) {
  if (!s.HasRow(y) || !fli_detail::ClipRun(s.width, x, n, lead)) return false;
  d.Widen(static_cast<int16_t>(x), static_cast<int16_t>(x + n - 1), static_cast<int16_t>(y));
  return true;
}

// n literal pixels from src.
void PutRun(const Surface &s, int32_t y, int32_t x, const BYTE *src, int32_t n, Dirty &d) {
  int32_t lead;
  if (!ClipWiden(s, y, x, n, lead, d)) return;
  BYTE *dst = s.Row(y) + x * s.pixelBytes;
  const int32_t bytes = n * s.pixelBytes;
  std::memcpy(dst, src + lead * s.pixelBytes, static_cast<size_t>(bytes));
  fli_detail::Written(dst, bytes);
}

// The pixel at src repeated n times: pixel by pixel for a short run, else
// one copy and then the run copying itself in doubling pieces.
void RepRun(const Surface &s, int32_t y, int32_t x, const BYTE *src, int32_t n, Dirty &d) {
  int32_t lead;
  if (!ClipWiden(s, y, x, n, lead, d)) return;
  BYTE *dst = s.Row(y) + x * s.pixelBytes;
  const int32_t bytes = n * s.pixelBytes;
  if (n <= 16) {
    if (s.pixelBytes == 2) {
      for (int32_t i = 0; i < bytes; i += 2) std::memcpy(dst + i, src, 2);
    } else {
      for (int32_t i = 0; i < bytes; i += 3) std::memcpy(dst + i, src, 3);
    }
  } else {
    std::memcpy(dst, src, static_cast<size_t>(s.pixelBytes));
    for (int32_t done = s.pixelBytes; done < bytes;) {
      const int32_t piece = done < bytes - done ? done : bytes - done;
      std::memcpy(dst + done, dst, static_cast<size_t>(piece));
      done += piece;
    }
  }
  fli_detail::Written(dst, bytes);
}

}  // namespace

void Fli_DoDeepBrun(const BYTE *frame_buffer_ptr, uint16_t width, int16_t height, BYTE *biptr, const BYTE *end) {
  const BYTE *p = frame_buffer_ptr;
  Surface s = SurfaceOf(biptr);
  const int32_t b = s.pixelBytes;
  Dirty d = Dirty::Load();
  for (int32_t y = 0; y < height && p < end; ++y) {
    ++p;  // the packet count: ignored, the packets fill the line
    for (int32_t x = 0; x < width;) {
      if (p >= end) goto done;
      const int32_t count = static_cast<int8_t>(*p++);
      if (count > 0) {  // one pixel repeated count times
        if (end - p < b) goto done;
        RepRun(s, y, x, p, count, d);
        p += b;
        x += count;
      } else if (count < 0) {  // -count literal pixels
        if (end - p < -count * b) goto done;
        PutRun(s, y, x, p, -count, d);
        p += -count * b;
        x -= count;
      }
    }
  }
done:
  d.Store();
}

// A line of an odd width carries one more pixel, which is passed over: the
// lines are laid out an even number of pixels long, as the common decoders
// read them.
void Fli_DoDeepCopy(const BYTE *frame_buffer_ptr, uint16_t width, BYTE *biptr, const BYTE *end) {
  const BYTE *p = frame_buffer_ptr;
  Surface s = SurfaceOf(biptr);
  if (width == 0) return;
  const int32_t line = (int32_t{width} + (width & 1)) * s.pixelBytes;
  Dirty d = Dirty::Load();
  for (int32_t y = 0; y < s.height && end - p >= s.pixelBytes; ++y) {
    const int32_t left = static_cast<int32_t>(end - p) / s.pixelBytes;
    PutRun(s, y, 0, p, left < width ? left : width, d);
    p += end - p < line ? end - p : line;
  }
  d.Store();
}

// Per line a word: below 0, that many lines skipped; else the line's packet
// count. Lines past the surface cannot be written, so the walk ends there.
void Fli_DoDeepDelta(const BYTE *frame_buffer_ptr, BYTE *biptr, const BYTE *end) {
  const BYTE *p = frame_buffer_ptr;
  if (end - p < 2) return;
  Surface s = SurfaceOf(biptr);
  const int32_t b = s.pixelBytes;
  Dirty d = Dirty::Load();
  uint16_t nlines = Word(p);
  p += 2;
  for (int32_t y = 0; nlines != 0 && y < s.height && end - p >= 2;) {
    const int32_t word = static_cast<int16_t>(Word(p));
    p += 2;
    if (word < 0) {
      y -= word;
      continue;
    }
    int32_t x = 0;
    for (int32_t i = 0; i < word; ++i) {
      if (end - p < 2) goto done;
      x += p[0];  // the packet's skip, in pixels
      const int32_t count = static_cast<int8_t>(p[1]);
      p += 2;
      if (count < 0) {  // one pixel repeated -count times
        if (end - p < b) goto done;
        RepRun(s, y, x, p, -count, d);
        p += b;
        x -= count;
      } else if (count > 0) {  // count literal pixels
        if (end - p < count * b) goto done;
        PutRun(s, y, x, p, count, d);
        p += count * b;
        x += count;
      }
    }
    --nlines;
    ++y;
  }
done:
  d.Store();
}

// The 8-bit packets over the line's width x bytes-a-pixel bytes; the count
// byte is ignored and the packets fill the line.
void Fli_DoDeepByteRun(const BYTE *frame_buffer_ptr, uint16_t width, int16_t height, BYTE *biptr,
                       const BYTE *end) {
  const BYTE *p = frame_buffer_ptr;
  Surface s = SurfaceOf(biptr);
  const int32_t b = s.pixelBytes, line = int32_t{width} * b;
  Dirty d = Dirty::Load();
  for (int32_t y = 0; y < height && p < end; ++y) {
    ++p;
    BYTE *row = s.RowOrNull(y);
    for (int32_t x = 0; x < line;) {
      if (p >= end) goto done;
      const int32_t count = static_cast<int8_t>(*p++);
      const int32_t n = count < 0 ? -count : count;
      if (count > 0 ? p >= end : end - p < n) goto done;
      // The pixels the bytes [x, x + n) touch, clipped to the row.
      const int32_t last = x + n < s.rowBytes ? x + n - 1 : s.rowBytes - 1;
      if (row != nullptr && n > 0 && x <= last)
        d.Widen(static_cast<int16_t>(x / b), static_cast<int16_t>(last / b), static_cast<int16_t>(y));
      if (count > 0) {  // one byte repeated
        fli_detail::FillRun(row, s.rowBytes, x, *p++, n);
      } else {  // literal bytes
        fli_detail::CopyRun(row, s.rowBytes, x, p, n);
        p += n;
      }
      x += n;
    }
  }
done:
  d.Store();
}
