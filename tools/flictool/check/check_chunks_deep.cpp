// SPDX-License-Identifier: MIT
// The payload checks of a hi-colour file's image chunks, read as the
// decoder's hi-colour rows read them (flic/decode/readfli_deep.cpp):
// columns count pixels of w.g.pixelBytes bytes.
#include "check_chunk_walk.h"

namespace check_detail {

namespace {

int64_t CheckDtaBrun(Walk &w) {
  const uint8_t *p = w.site.payload, *end = w.site.end;
  const int32_t b = w.g.pixelBytes, height = static_cast<int16_t>(w.g.height);
  for (int32_t y = 0; y < height; ++y) {
    if (p >= end) return w.RanOut(p, Printf("at line %d of %d", y, height)), w.Finish();
    ++p;  // the packet count, ignored
    for (int32_t x = 0; x < w.g.width;) {
      const uint8_t *packet = p;
      if (p >= end) return w.RanOut(p, Printf("inside line %d", y)), w.Finish();
      const int32_t count = static_cast<int8_t>(*p++);
      const int32_t n = count < 0 ? -count : count, bytes = count > 0 ? b : n * b;
      if (end - p < bytes) return w.RanOut(p, Printf("inside line %d", y)), w.Finish();
      if (n > 0) w.Run(x, n, y, packet, p + bytes);
      p += bytes;
      x += n;
    }
  }
  return w.Finish();
}

// BYTE_RUN over the line's bytes: a run of bytes writes the pixels it touches.
int64_t CheckDeepByteRun(Walk &w) {
  const uint8_t *p = w.site.payload, *end = w.site.end;
  const int32_t b = w.g.pixelBytes, height = static_cast<int16_t>(w.g.height), line = w.g.width * b;
  for (int32_t y = 0; y < height; ++y) {
    if (p >= end) return w.RanOut(p, Printf("at line %d of %d", y, height)), w.Finish();
    ++p;
    for (int32_t x = 0; x < line;) {
      const uint8_t *packet = p;
      if (p >= end) return w.RanOut(p, Printf("inside line %d", y)), w.Finish();
      const int32_t count = static_cast<int8_t>(*p++);
      const int32_t n = count < 0 ? -count : count, bytes = count > 0 ? 1 : n;
      if (end - p < bytes) return w.RanOut(p, Printf("inside line %d", y)), w.Finish();
      if (n > 0) w.Run(x / b, (x + n - 1) / b - x / b + 1, y, packet, p + bytes);
      p += bytes;
      x += n;
    }
  }
  return w.Finish();
}

// Lines of an odd width carry one pixel more, which the decoder passes over;
// the last line needs only its own pixels.
int64_t CheckDeepCopy(Walk &w) {
  const uint8_t *p = w.site.payload, *end = w.site.end;
  const int64_t b = w.g.pixelBytes, width = w.g.width, lines = w.g.surfH;
  if (width == 0 || lines == 0) return 0;
  const int64_t line = (width + (width & 1)) * b, need = line * (lines - 1) + width * b, have = end - p;
  if (have < need)
    w.RanOut(end, Printf("after %lld of its %lld bytes (%lldx%lld, %lld bytes a pixel)", static_cast<long long>(have),
                         static_cast<long long>(need), static_cast<long long>(width), static_cast<long long>(lines),
                         static_cast<long long>(b)));
  w.work = have < need ? have : need;
  return w.Finish();
}

// A negative line word skips lines; the decoder stops at the picture's end.
int64_t CheckDeepDelta(Walk &w) {
  const uint8_t *p = w.site.payload, *end = w.site.end;
  if (end - p < 2) {
    w.RanOut(p, "before its line count");
    return 0;
  }
  const int32_t b = w.g.pixelBytes;
  uint16_t nlines = Word(p);
  p += 2;
  for (int32_t y = 0; nlines != 0 && y < w.g.surfH;) {
    if (end - p < 2) return w.RanOut(p, Printf("with %u lines still to come", nlines)), w.Finish();
    const int32_t word = static_cast<int16_t>(Word(p));
    p += 2;
    if (word < 0) {
      y -= word;
      continue;
    }
    int32_t x = 0;
    for (int32_t i = 0; i < word; ++i) {
      const uint8_t *packet = p;
      if (end - p < 2) return w.RanOut(p, Printf("inside line %d", y)), w.Finish();
      x += p[0];
      const int32_t count = static_cast<int8_t>(p[1]);
      p += 2;
      const int32_t n = count < 0 ? -count : count, bytes = count < 0 ? b : n * b;
      if (end - p < bytes) return w.RanOut(p, Printf("inside line %d", y)), w.Finish();
      if (n > 0) w.Run(x, n, y, packet, p + bytes);
      p += bytes;
      x += n;
    }
    --nlines;
    ++y;
  }
  return w.Finish();
}

}  // namespace

int64_t CheckDeepPayload(int16_t type, Walk &w) {
  switch (type) {
    case FLI_BLACK: return static_cast<int64_t>(w.g.surfW) * w.g.surfH * w.g.pixelBytes;
    case DTA_BRUN: return CheckDtaBrun(w);
    case FLI_BYTE_RUN: return CheckDeepByteRun(w);
    case FLI_COPY:
    case DTA_COPY: return CheckDeepCopy(w);
    case FLC_DELTA:
    case DTA_LC: return CheckDeepDelta(w);
    default: return -1;  // palettes and DELTA_FLI too
  }
}

}  // namespace check_detail
