// SPDX-License-Identifier: MIT
// Frames 1 to N of an animation as pictures to convert: each one as the
// decoder leaves it (the header's width x height, top row first, with the
// colour table), and how long it shows: its frame header's delay word (ms)
// when that is set, else the header's speed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "flic/play/playback.h"

// A frame's display time, an exact fraction: num / den milliseconds.
struct FrameDelay {
  int64_t num = 55;
  int64_t den = 1;
};

// FLI counts speed in 1/70 s, FLC in ms; 0 or below means the classic 55 ms.
// Times below 20 ms are raised to 20 ms, since browsers play shorter GIF
// delays at 100 ms.
FrameDelay HeaderDelay(const Fli_head &h);
// The file's own period: the sound's (the samples a chunk over the rate) in
// a file with sound, whose header's speed does not hold, else HeaderDelay.
FrameDelay FileDelay(Fli_fptr f);
// A frame's time: its delay word in ms when not 0 (raised to 20 ms as
// above), else `speed`, the header's; with speed's denominator.
FrameDelay FrameTime(uint16_t delay_word, FrameDelay speed);

// Turns exact frame times into whole ticks of `tick_ms` milliseconds, carrying
// the rounding from frame to frame: the running total is always the exact
// total rounded to the nearest tick.
struct TickClock {
  int64_t exact = 0;  // sum of the delays' numerators so far (one denominator)
  int64_t ticks = 0;  // ticks handed out so far
};
int64_t NextTicks(TickClock &c, FrameDelay d, int64_t tick_ms);

struct Picture8 {
  std::vector<uint8_t> pixels;  // width x height indices, top row first
  std::vector<uint8_t> rgb;     // 256 (red, green, blue) triples
  // A hi-colour file's frame, unless the sequence reduces its colours:
  // width x height (red, green, blue) triples, top row first, with pixels
  // and rgb left empty.
  std::vector<uint8_t> truecolour;
};

// The rows [first, last] of a picture that may look different after a frame;
// none when first > last.
struct Rows {
  int first = 0, last = -1;
  bool Empty() const { return first > last; }
};

struct Sequence {
  Playback p;
  std::string name;    // the file, for messages
  uint32_t count = 0;  // frames handed over: frame_count, at least frame 1
  uint32_t done = 0;
  FrameDelay speed;  // the header's, for frames without a delay of their own
  FrameDelay delay;  // the time of the frame SequenceNext handed over last
  bool failed = false;  // a frame could not be read (and that was said)
  const char *task = "";  // what the frames are read for, in the progress line
  // The rows whose indices the last frame changed: all of them for frame 1,
  // none when it changed only colours (or nothing).
  Rows indexRows;
  // For a hi-colour file: each frame that changed is reduced to 256 colours
  // of its own (libimagequant) and handed over as indices and a colour table,
  // its RGB kept here; else it is handed over as Picture8::truecolour.
  bool quantize = false;
  std::vector<uint8_t> truecolour;
};

// On a terminal, a conversion that has run longer than 2 s shows on stderr
// how many frames of its current pass are done; the line is cleared before
// anything else is said there and when the sequence closes.
void ProgressClear();

// Says once on stderr, for a file that carries sound, that the sound is not
// in the output (`what`: "GIF", "WebP").
void SaySoundLeftOut(const Sequence &s, const char *what);

// Opens NAME for conversion. On failure prints one line on stderr saying why
// and returns false, holding nothing.
bool SequenceOpen(Sequence &s, const char *name);
// Plays the next frame into `pic`, which holds the picture of the frame
// before (nothing before frame 1). Only what the frame changed is copied:
// the rows its pixel writes fall in (from the decoder's dirty rectangle)
// whose indices differ, and the colour table; `rows` says which rows may
// look different now (all of them after a colour change, none after a frame
// that changed no index, such as every empty frame past the end of the
// file). False once
// all `count` frames have been handed over, and on a read error, which is
// said in one line and sets `failed`.
bool SequenceNext(Sequence &s, Picture8 &pic, Rows &rows);
// What SequenceNext does for a hi-colour file once the frame is read: the
// written rows' RGB into pic.truecolour (or, reducing colours, into
// s.truecolour and then the whole picture as indices). False on a failed
// reduction, said in one line.
bool SequenceNextDeep(Sequence &s, Picture8 &pic, Rows &rows, Rows written, bool first);
void SequenceClose(Sequence &s);

// Whether pixel i shows the same colour in both pictures.
inline bool SameColour(const Picture8 &a, const Picture8 &b, size_t i) {
  if (!a.truecolour.empty()) return std::memcmp(&a.truecolour[3 * i], &b.truecolour[3 * i], 3) == 0;
  const uint8_t *ca = &a.rgb[3 * a.pixels[i]];
  const uint8_t *cb = &b.rgb[3 * b.pixels[i]];
  return ca[0] == cb[0] && ca[1] == cb[1] && ca[2] == cb[2];
}

// The bounding rectangle of the pixels whose colour differs between two
// pictures of width w, looked for in `rows`; empty (width 0) when none does.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};
Rect ChangedRect(const Picture8 &prev, const Picture8 &cur, int w, Rows rows);

// Brings `prev` up to `cur` after a frame that changed `rows`: the rest of
// the two pictures is the same already.
void CatchUp(Picture8 &prev, const Picture8 &cur, int w, Rows rows);
