// SPDX-License-Identifier: MIT
// The chunk payload checks of flictool check. Each one reads its payload
// exactly as the matching decoder in flic/ does (the same counters and
// 16-bit wraps, the same stops when the payload runs out) and notes where
// a packet would write outside the picture.
#include <cstring>

#include "check_chunk_walk.h"

using check_detail::Walk;
using check_detail::Word;

namespace {

// Walks the palette packets: a skip byte, a count byte, then three bytes for each entry. The entry
// index is kept in 8 bits, so it wraps to the start of the palette as packets go on.
int64_t CheckColor(Walk &w) {
  const uint8_t *p = w.site.payload, *end = w.site.end;
  if (end - p < 2) {
    w.RanOut(p, "before its packet count");
    return 0;
  }
  uint16_t npackets = Word(p);
  p += 2;
  uint8_t current = 0;
  bool past = false;
  for (uint16_t i = 0; i < npackets; ++i) {
    if (end - p < 2) {
      w.RanOut(p, Printf("at packet %u of %u", i + 1, npackets));
      break;
    }
    const uint8_t *packet = p;
    current = static_cast<uint8_t>(current + p[0]);
    int count = p[1] == 0 ? 256 : p[1];
    p += 2;
    // The sum is taken as int, so it can exceed 256: index 250 with a count of 10 gives 260 and is
    // reported as entries 250 to 259. The walk goes on, with the index wrapped to 4, and later
    // overruns in the chunk stay unlisted.
    if (current + count > 256 && !past) {
      past = true;
      w.f.Add(w.site.frame, w.At(packet), check_kind::kPalette,
              Printf("%s packet %u sets entries %d to %d, past 255", w.name, i + 1, current, current + count - 1),
              w.At(packet + 1));
    }
    if (end - p < 3 * count) {
      w.RanOut(p, Printf("inside packet %u of %u", i + 1, npackets));
      break;
    }
    p += 3 * count;
    current = static_cast<uint8_t>(current + count);
  }
  // A fixed figure once the packet count was read, even when a packet broke off the loop.
  return 768;
}

// Each line has a packet count byte, then packets of a column skip and a signed count. A negative
// count repeats one byte, a positive one is followed by that many bytes, and zero only moves the
// column.
int64_t CheckDeltaFli(Walk &w) {
  const uint8_t *p = w.site.payload, *end = w.site.end;
  if (end - p < 4) {
    w.RanOut(p, "before its first line and line count");
    return w.Finish();
  }
  int16_t lineno = static_cast<int16_t>(Word(p));
  uint16_t nlines = Word(p + 2);
  p += 4;
  while (nlines != 0 && p < end) {
    uint8_t npackets = *p++;
    uint16_t colno = 0;
    while (npackets != 0) {
      const uint8_t *packet = p;
      // RanOut comes first, then Finish still reports the outside writes gathered from earlier
      // packets.
      if (end - p < 2) return w.RanOut(p, Printf("inside line %d", lineno)), w.Finish();
      colno = static_cast<uint16_t>(colno + p[0]);
      int8_t rep = static_cast<int8_t>(p[1]);
      p += 2;
      // The column is summed in 16 unsigned bits but placed as signed, so 65535 becomes column -1
      // and counts as outside.
      int16_t x = static_cast<int16_t>(colno);
      if (rep < 0) {
        if (p >= end) return w.RanOut(p, Printf("inside line %d", lineno)), w.Finish();
        w.Run(x, -rep, lineno, packet, p);
        ++p;
        colno = static_cast<uint16_t>(colno - rep);
      } else if (rep > 0) {
        if (end - p < rep) return w.RanOut(p, Printf("inside line %d", lineno)), w.Finish();
        w.Run(x, rep, lineno, packet, p);
        p += rep;
        colno = static_cast<uint16_t>(colno + rep);
      }
      --npackets;
    }
    --nlines;
    ++lineno;
  }
  if (nlines != 0) w.RanOut(p, Printf("with %u lines still to come", nlines));
  return w.Finish();
}

// Here the signs are the reverse of DELTA_FLI: a positive count repeats one byte, a negative one
// is followed by its own bytes.
int64_t CheckByteRun(Walk &w) {
  const uint8_t *p = w.site.payload, *end = w.site.end;
  const int16_t height = static_cast<int16_t>(w.g.height);
  for (int16_t lineno = 0; lineno < height; ++lineno) {
    if (p >= end) return w.RanOut(p, Printf("at line %d of %d", lineno, height)), w.Finish();
    uint8_t npackets = *p++;
    const bool toWidth = npackets == 0;  // a line of more than 255 packets: up to the width
    int32_t pixels = 0;
    uint16_t colno = 0;
    // With a packet count of 0 the pixel total ends the line: at width 320, packets of 127, 127
    // and 66 finish it. A zero count adds no pixels but uses up a byte, so the loop still ends
    // with the payload.
    while (toWidth ? pixels < w.g.width : npackets != 0) {
      const uint8_t *packet = p;
      if (p >= end) return w.RanOut(p, Printf("inside line %d", lineno)), w.Finish();
      int8_t rep = static_cast<int8_t>(*p++);
      int16_t x = static_cast<int16_t>(colno);
      if (rep > 0) {
        if (p >= end) return w.RanOut(p, Printf("inside line %d", lineno)), w.Finish();
        w.Run(x, rep, lineno, packet, p);
        ++p;
        colno = static_cast<uint16_t>(colno + rep);
        pixels += rep;
      } else if (rep < 0) {
        int32_t n = -rep;
        if (end - p < n) return w.RanOut(p, Printf("inside line %d", lineno)), w.Finish();
        w.Run(x, n, lineno, packet, p);
        p += n;
        colno = static_cast<uint16_t>(colno + n);
        pixels += n;
      }
      if (!toWidth) --npackets;
    }
  }
  return w.Finish();
}

int64_t CheckCopy(Walk &w) {
  const uint8_t *p = w.site.payload, *end = w.site.end;
  const int64_t width = w.g.width, lines = w.g.surfH;
  if (width == 0 || lines == 0) return 0;
  const int64_t need = width * lines, have = end - p;
  if (have < need)
    w.RanOut(end, Printf("after %lld of its %lld bytes (%lldx%lld)", static_cast<long long>(have),
                         static_cast<long long>(need), static_cast<long long>(width),
                         static_cast<long long>(lines)));
  // One write stands for the whole copy, since every line starts at column 0 with the same width.
  if (have > 0) w.Run(0, static_cast<int32_t>(have < width ? have : width), 0, p, p + 1);
  // Replaces what Run added for the first line alone with the bytes really there, at most those
  // needed.
  w.work = have < need ? have : need;
  return w.Finish();
}

int64_t CheckDeltaFlc(Walk &w) {
  const uint8_t *p = w.site.payload, *end = w.site.end;
  if (end - p < 2) {
    w.RanOut(p, "before its line count");
    return 0;
  }
  uint16_t nlines = Word(p);
  p += 2;
  uint16_t current_line = 0;
  while (nlines != 0) {
    if (end - p < 2) return w.RanOut(p, Printf("with %u lines still to come", nlines)), w.Finish();
    const uint8_t *op = p;
    uint16_t wrd = Word(p);
    p += 2;
    int16_t y = static_cast<int16_t>(current_line);
    uint16_t pckcount;
    switch (wrd & 0xC000) {
      case 0xC000:  // line skip
        // The word is a negative line count, subtracted modulo 65536: 0xFFFB moves down 5 lines.
        // The continue passes over the decrement of nlines, so skips do not use up the line count.
        current_line = static_cast<uint16_t>(current_line - wrd);
        continue;
      case 0x4000:  // undefined: the decoder ends the chunk here
        if (!w.site.cut)
          w.f.Add(w.site.frame, w.At(op), check_kind::kChunkData,
                  Printf("DELTA_FLC opcode word 0x%04x is undefined and ends the chunk", wrd));
        return w.Finish();
      case 0x8000:  // last pixel of the line, then the packet count
        // This pixel is written before the packet count is read, so it is noted even if the
        // payload ends right after the opcode.
        w.Run(static_cast<int16_t>(w.g.width - 1), 1, y, op, p);
        if (end - p < 2) return w.RanOut(p, Printf("inside line %d", y)), w.Finish();
        pckcount = Word(p);
        p += 2;
        break;
      default:
        pckcount = wrd;
    }
    --nlines;
    uint16_t current_col = 0;
    for (uint16_t i = 0; i < pckcount; ++i) {
      const uint8_t *packet = p;
      if (end - p < 2) return w.RanOut(p, Printf("inside line %d", y)), w.Finish();
      current_col = static_cast<uint16_t>(current_col + p[0]);
      int8_t pcktype = static_cast<int8_t>(p[1]);
      p += 2;
      int16_t x = static_cast<int16_t>(current_col);
      // Counts are in pairs of pixels: type 3 writes 6 pixels from 6 bytes, type -3 writes 6
      // pixels by repeating one 2-byte pair.
      int32_t n = 2 * (pcktype >= 0 ? pcktype : -pcktype);
      int32_t bytes = pcktype >= 0 ? n : 2;
      if (end - p < bytes) return w.RanOut(p, Printf("inside line %d", y)), w.Finish();
      if (n > 0) w.Run(x, n, y, packet, packet + 2);
      p += bytes;
      current_col = static_cast<uint16_t>(current_col + n);
    }
    ++current_line;
  }
  return w.Finish();
}

}  // namespace

// Picks the walk for the chunk type and returns its work figure, or -1 for a type that has no
// check here. Problems go to f through the Walk, which lives only for this call.
int64_t CheckChunkPayload(int16_t type, const ChunkSite &site, const Geometry &g, Findings &f) {
  Walk w(type, site, g, f);
  if (g.pixelBytes > 1) return check_detail::CheckDeepPayload(type, w);
  switch (type) {
    case FLI_COLOR_256:
    case FLI_COLOR_64: return CheckColor(w);
    case FLI_DELTA: return CheckDeltaFli(w);
    case FLI_BLACK: return static_cast<int64_t>(g.surfW) * g.surfH;
    case FLI_BYTE_RUN: return CheckByteRun(w);
    case FLI_COPY: return CheckCopy(w);
    case FLC_DELTA: return CheckDeltaFlc(w);
    default: return -1;
  }
}
