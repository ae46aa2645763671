// Frames 1 to N of an animation as pictures to convert: each one as the
// decoder leaves it (the header's width x height, top row first, with the
// colour table), and how long it shows, from the header's speed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "playback.h"

// A frame's display time, an exact fraction: num / den milliseconds.
struct FrameDelay {
  int64_t num = 55;
  int64_t den = 1;
};

// FLI counts speed in 1/70 s, FLC in ms; 0 or below means the classic 55 ms.
// Times below 20 ms are raised to 20 ms, since browsers play shorter GIF
// delays at 100 ms.
FrameDelay HeaderDelay(const Fli_head &h);

// Turns exact frame times into whole ticks of `tick_ms` milliseconds, carrying
// the rounding from frame to frame: the running total is always the exact
// total rounded to the nearest tick.
struct TickClock {
  int64_t exact = 0;  // sum of the delays' numerators so far
  int64_t ticks = 0;  // ticks handed out so far
};
int64_t NextTicks(TickClock &c, FrameDelay d, int64_t tick_ms);

struct Picture8 {
  std::vector<uint8_t> pixels;  // width x height indices, top row first
  std::vector<uint8_t> rgb;     // 256 (red, green, blue) triples
};

struct Sequence {
  Playback p;
  uint32_t count = 0;  // frames handed over: frame_count, at least frame 1
  uint32_t done = 0;
  FrameDelay delay;
};

// Opens NAME for conversion. On failure prints one line on stderr saying why
// and returns false, holding nothing.
bool SequenceOpen(Sequence &s, const char *name);
// The next frame's picture; false once all `count` frames have been handed over.
bool SequenceNext(Sequence &s, Picture8 &out);
void SequenceClose(Sequence &s);

// Whether pixel i shows the same colour in both pictures.
inline bool SameColour(const Picture8 &a, const Picture8 &b, size_t i) {
  const uint8_t *ca = &a.rgb[3 * a.pixels[i]];
  const uint8_t *cb = &b.rgb[3 * b.pixels[i]];
  return ca[0] == cb[0] && ca[1] == cb[1] && ca[2] == cb[2];
}
// Whether the two pictures look the same.
bool SameLook(const Picture8 &a, const Picture8 &b);

// The bounding rectangle of the pixels whose colour differs between two
// pictures of width w; empty (width 0) when none does.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};
Rect ChangedRect(const Picture8 &prev, const Picture8 &cur, int w, int h);
