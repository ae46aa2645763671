/*
 * Hands out an animation's frames as separate top-down pictures, and does the timing and
 * comparison arithmetic for them. SequenceOpen must succeed before SequenceNext, which steps the
 * playback and copies its surface, so earlier pictures survive later steps. The rectangle search
 * goes by colour and not by index, because the table can change between frames.
 */
#include "sequence.h"

#include <cstdio>
#include <cstring>

#include "picture.h"

FrameDelay HeaderDelay(const Fli_head &h) {
  FrameDelay d;
  if (h.speed > 0 && h.type == FLI_TYPE) d = {int64_t{h.speed} * 1000, 70};
  else if (h.speed > 0) d = {h.speed, 1};
  // Multiplied out to stay in integers: FLI speed 1 is 1000/70 ms, and 1000 is below 1400, so it
  // becomes 1400/70, exactly 20 ms.
  if (d.num < 20 * d.den) d.num = 20 * d.den;
  return d;
}

int64_t NextTicks(TickClock &c, FrameDelay d, int64_t tick_ms) {
  // Only numerators are summed, so one clock needs the same den throughout. At 5000/70 ms and 10
  // ms ticks, four calls give 7, 7, 7 and 8.
  c.exact += d.num;
  const int64_t unit = d.den * tick_ms;
  const int64_t total = (2 * c.exact + unit) / (2 * unit);  // nearest, halves up
  const int64_t ticks = total - c.ticks;
  c.ticks = total;
  return ticks;
}

bool SequenceOpen(Sequence &s, const char *name) {
  s = Sequence{};
  const char *why = CheckAnimationFile(name);
  if (why == nullptr) {
    switch (PlaybackOpen(s.p, name)) {
      case OpenResult::ok: break;
      case OpenResult::not_animation: why = "not an FLI or FLC animation"; break;
      case OpenResult::no_surface: why = "the frame surface is too large to allocate"; break;
    }
  }
  if (why == nullptr && (s.p.width == 0 || s.p.height == 0)) why = "the picture is empty (width or height 0)";
  if (why == nullptr && s.p.stride < s.p.width) why = "the width leaves the frame surface no columns";
  if (why != nullptr) {
    std::fprintf(stderr, "flictool: %s: %s\n", name, why);
    // file is set only if PlaybackOpen succeeded and a later test refused the picture.
    if (s.p.file != nullptr) PlaybackClose(s.p);
    return false;
  }
  const Fli_head &h = s.p.file->file_header;
  // The ring frame is left out here.
  s.count = h.frame_count > 0 ? h.frame_count : 1;
  s.delay = HeaderDelay(h);
  return true;
}

bool SequenceNext(Sequence &s, Picture8 &out) {
  if (s.done >= s.count) return false;
  PlaybackStep(s.p);
  ++s.done;
  out.pixels.resize(static_cast<size_t>(s.p.width) * s.p.height);
  for (uint16_t y = 0; y < s.p.height; ++y) SurfaceRow(s.p, y, &out.pixels[static_cast<size_t>(y) * s.p.width]);
  out.rgb = SurfacePalette(s.p);
  return true;
}

void SequenceClose(Sequence &s) {
  PlaybackClose(s.p);
  s = Sequence{};
}

bool SameLook(const Picture8 &a, const Picture8 &b) {
  if (a.rgb == b.rgb) return a.pixels == b.pixels;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    if (!SameColour(a, b, i)) return false;
  }
  return true;
}

Rect ChangedRect(const Picture8 &prev, const Picture8 &cur, int w, int h) {
  // Starting inside out lets the first differing pixel set all four edges; x1 still at -1 means
  // there was none.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (SameColour(prev, cur, static_cast<size_t>(y) * w + x)) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      // Needs no test, since rows are visited in rising order.
      y1 = y;
    }
  }
  if (x1 < 0) return Rect{};
  // Both edges are inclusive: columns 3 to 5 make a width of 3.
  return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
