// SPDX-License-Identifier: MIT
#include "sequence.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "flic/decode/sound.h"
#include "picture.h"

FrameDelay HeaderDelay(const Fli_head &h) {
  FrameDelay d;
  if (h.speed > 0) {
    const Fli_ms ms = Fli_speed_exact_ms(h.type, h.speed);
    d = {ms.num, ms.den};
  }
  if (d.num < 20 * d.den) d.num = 20 * d.den;
  return d;
}

FrameDelay FileDelay(Fli_fptr f) {
  Fli_sound first;
  if (!Fli_has_sound(f, &first)) return HeaderDelay(f->file_header);
  const Fli_ms ms = Fli_sound_period(first);
  FrameDelay d{ms.num, ms.den};
  if (d.num < 20 * d.den) d.num = 20 * d.den;
  return d;
}

void SaySoundLeftOut(const Sequence &s, const char *what) {
  Fli_sound first;
  if (!Fli_has_sound(s.p.file, &first)) return;
  ProgressClear();
  std::fprintf(stderr, "flictool: %s: the file's sound is left out of the %s\n", s.name.c_str(), what);
}

FrameDelay FrameTime(uint16_t delay_word, FrameDelay speed) {
  if (delay_word == 0) return speed;
  // In the speed's unit, so that a TickClock adds like fractions.
  const int64_t ms = delay_word < 20 ? 20 : delay_word;
  return FrameDelay{ms * speed.den, speed.den};
}

int64_t NextTicks(TickClock &c, FrameDelay d, int64_t tick_ms) {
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
    if (s.p.file != nullptr) PlaybackClose(s.p);
    return false;
  }
  s.name = name;
  const Fli_head &h = s.p.file->file_header;
  s.count = h.frame_count > 0 ? h.frame_count : 1;
  s.speed = s.delay = FileDelay(s.p.file);
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kStart = Clock::now();
bool progressShown = false;

void ShowProgress(const Sequence &s) {
  static Clock::time_point last;
  static const bool terminal = ::isatty(2) == 1;
  if (!terminal) return;
  const auto now = Clock::now();
  if (now - kStart < std::chrono::seconds(2) || now - last < std::chrono::milliseconds(100)) return;
  last = now;
  const int filled = static_cast<int>(20.0 * s.done / s.count);
  std::fprintf(stderr, "\r\033[K%s [%s%s] %u/%u frames", s.task, std::string(filled, '#').c_str(),
               std::string(20 - filled, '.').c_str(), s.done, s.count);
  std::fflush(stderr);
  progressShown = true;
}

// The rows a frame can have written, from the dirty rectangle it left.
// Every pixel write widens Ymin and Ymax by the row it writes, so rows
// outside [Ymin, Ymax] are as they were. Above 32767 rows the decoder's
// 16-bit coordinates say nothing certain: all rows.
Rows WrittenRows(const Playback &p, bool first) {
  const int h = p.height;
  if (first || h > 32767) return Rows{0, h - 1};
  if (!PlaybackWrotePixels(p)) return Rows{};
  return Rows{Ymin < 0 ? 0 : Ymin, Ymax >= h ? h - 1 : Ymax};
}

}  // namespace

bool SequenceNext(Sequence &s, Picture8 &pic, Rows &rows) {
  if (s.failed || s.done >= s.count) return false;
  const bool first = s.done == 0;
  const int16_t changed = PlaybackStep(s.p);
  if (changed < 0) {
    ProgressClear();
    PlaybackReadError(s.p, s.name.c_str(), errno);
    s.failed = true;
    return false;
  }
  ++s.done;
  s.delay = FrameTime(Fli_frame_delay(&s.p.file->frame_header), s.speed);
  // Of the rows written, only those whose indices differ are copied and
  // count as changed (a BLACK over a black picture changes none); after a
  // colour change every row may look different.
  const Rows written = WrittenRows(s.p, first);
  if (s.p.depth != 8) {
    if (!SequenceNextDeep(s, pic, rows, written, first)) return false;
    ShowProgress(s);
    return true;
  }
  const size_t w = s.p.width;  // SequenceOpen saw to it that stride >= width
  pic.pixels.resize(w * s.p.height);
  Rows differ;
  for (int y = written.first; y <= written.last; ++y) {
    const uint8_t *row = SurfaceRowBytes(s.p, static_cast<uint16_t>(y));
    uint8_t *to = &pic.pixels[static_cast<size_t>(y) * w];
    if (!first && std::memcmp(row, to, w) == 0) continue;
    std::memcpy(to, row, w);
    if (differ.Empty()) differ.first = y;
    differ.last = y;
  }
  s.indexRows = first ? Rows{0, s.p.height - 1} : differ;
  rows = first || changed != 0 ? Rows{0, s.p.height - 1} : differ;
  if (first || changed != 0) pic.rgb = SurfacePalette(s.p);
  ShowProgress(s);
  return true;
}

void ProgressClear() {
  if (!progressShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown = false;
}

void SequenceClose(Sequence &s) {
  ProgressClear();
  PlaybackClose(s.p);
  s = Sequence{};
}

namespace {

// The first and last column of `row` whose colour differs from `before`, or
// false when none does. With one colour table a pixel of the same index
// shows the same colour, so only differing bytes need their colours compared.
bool RowChange(const Picture8 &prev, const Picture8 &cur, size_t row, int w, bool same_table, int &x0,
               int &x1) {
  const uint8_t *a = same_table ? &prev.pixels[row] : nullptr, *b = same_table ? &cur.pixels[row] : nullptr;
  int x = 0;
  if (same_table) {
    while (x < w && a[x] == b[x]) ++x;
  }
  for (; x < w; ++x) {
    if (!SameColour(prev, cur, row + x)) break;
  }
  if (x == w) return false;
  int r = w - 1;
  for (; r > x; --r) {
    if (same_table && a[r] == b[r]) continue;
    if (!SameColour(prev, cur, row + r)) break;
  }
  x0 = x, x1 = r;
  return true;
}

}  // namespace

Rect ChangedRect(const Picture8 &prev, const Picture8 &cur, int w, Rows rows) {
  const bool rgb = !cur.truecolour.empty();  // compared by colour alone
  const bool same_table = !rgb && prev.rgb == cur.rgb;
  int x0 = w, y0 = -1, x1 = -1, y1 = -1;
  for (int y = rows.first; y <= rows.last; ++y) {
    const size_t row = static_cast<size_t>(y) * w;
    if (same_table && std::memcmp(&prev.pixels[row], &cur.pixels[row], w) == 0) continue;
    if (rgb && std::memcmp(&prev.truecolour[3 * row], &cur.truecolour[3 * row], 3 * size_t(w)) == 0) continue;
    int a, b;
    if (!RowChange(prev, cur, row, w, same_table, a, b)) continue;
    if (y0 < 0) y0 = y;
    y1 = y;
    if (a < x0) x0 = a;
    if (b > x1) x1 = b;
  }
  if (x1 < 0) return Rect{};
  return Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

void CatchUp(Picture8 &prev, const Picture8 &cur, int w, Rows rows) {
  if (prev.pixels.size() != cur.pixels.size() || prev.truecolour.size() != cur.truecolour.size()) {
    prev = cur;
    return;
  }
  if (!rows.Empty()) {
    const size_t from = static_cast<size_t>(rows.first) * w, to = static_cast<size_t>(rows.last + 1) * w;
    if (!cur.pixels.empty())
      std::copy(cur.pixels.begin() + from, cur.pixels.begin() + to, prev.pixels.begin() + from);
    if (!cur.truecolour.empty())
      std::copy(cur.truecolour.begin() + 3 * from, cur.truecolour.begin() + 3 * to, prev.truecolour.begin() + 3 * from);
  }
  prev.rgb = cur.rgb;
}
