// SPDX-License-Identifier: MIT
// The frame surface: eight, hmemset, the dirty rectangle, the pixel writers
// and BLACK, which clears the whole surface.
#include <cstring>

#include "flic/decode/fli.h"
#include "flic/decode/surface.h"

using fli_detail::Dirty;
using fli_detail::Surface;
using fli_detail::SurfaceOf;

int16_t Xmin, Xmax, Ymin, Ymax;

uint16_t eight(uint16_t w) {
  if (w % 8 == 0) return w;
  return static_cast<uint16_t>(w + 8 - w % 8);
}

void hmemset(void *s, int c, int32_t n) {
  if (n > 0) std::memset(s, static_cast<BYTE>(c), static_cast<size_t>(n));
}

namespace {

void Widen(int16_t x, int16_t right, int16_t y) {
  Dirty d = Dirty::Load();
  d.Widen(x, right, y);
  d.Store();
}

// Right-most column of a run of n pixels from x, in 16-bit arithmetic.
int16_t RightOf(int16_t x, int32_t n) { return static_cast<int16_t>(x + n - 1); }

}  // namespace

void PutPixel(int16_t x, int16_t y, BYTE color, BYTE *biptr) {
  Widen(x, x, y);
  Surface s = SurfaceOf(biptr);
  fli_detail::FillRun(s.RowOrNull(y), s.width, x, color, 1);
}

void PutPixels(int16_t x, int16_t y, const BYTE *source, int16_t rep, BYTE *biptr) {
  Widen(x, RightOf(x, rep), y);
  Surface s = SurfaceOf(biptr);
  fli_detail::CopyRun(s.RowOrNull(y), s.width, x, source, rep);
}

void RepPixel(int16_t x, int16_t y, BYTE color, int16_t rep, BYTE *biptr) {
  Widen(x, RightOf(x, rep), y);
  Surface s = SurfaceOf(biptr);
  fli_detail::FillRun(s.RowOrNull(y), s.width, x, color, rep);
}

void Put_W_Pixels(int16_t x, int16_t y, const BYTE *source, int16_t rep, BYTE *biptr) {
  int32_t n = 2 * static_cast<int32_t>(rep);  // doubled after widening to 32 bits
  Widen(x, RightOf(x, n), y);
  Surface s = SurfaceOf(biptr);
  fli_detail::CopyRun(s.RowOrNull(y), s.width, x, source, n);
}

void Rep_W_Pixel(int16_t x, int16_t y, uint16_t color, int16_t rep, BYTE *biptr) {
  int32_t n = 2 * static_cast<int32_t>(rep);
  Widen(x, RightOf(x, n), y);
  Surface s = SurfaceOf(biptr);
  fli_detail::PairRun(s.RowOrNull(y), s.width, x, color, n);
}

// The write log behind BLACK. After a BLACK the whole surface is 0, so a
// further BLACK in the same frame only has to clear what was written since;
// when the log fills up, the next BLACK clears the whole surface again.
namespace fli_detail {

bool g_logWrites = false;

namespace {
struct Span {
  BYTE *p;
  int32_t n;
};
constexpr int kMaxSpans = 32768;
Span spans[kMaxSpans];
int nspans = 0;
bool inFrame = false;
bool blackStands = false;  // a BLACK ran in this frame and the log is complete
BYTE *blackSurface = nullptr;
}  // namespace

void LogWrite(BYTE *p, int32_t n) {
  if (nspans > 0) {  // runs along a row, and whole rows going up, join the last span
    Span &last = spans[nspans - 1];
    if (last.p + last.n == p) {
      last.n += n;
      return;
    }
    if (p + n == last.p) {
      last.p = p;
      last.n += n;
      return;
    }
  }
  if (nspans == kMaxSpans) {
    g_logWrites = false;
    blackStands = false;
    return;
  }
  spans[nspans++] = {p, n};
}

void FrameLogBegin() {
  inFrame = true;
  g_logWrites = false;
  blackStands = false;
  nspans = 0;
}

void FrameLogEnd() {
  inFrame = false;
  g_logWrites = false;
  blackStands = false;
  nspans = 0;
}

}  // namespace fli_detail

// Every pixel of the surface, padding columns included, becomes 0; the dirty
// rectangle grows to the whole surface, as one PutPixel per pixel would.
void Fli_DoBlackChunk(BYTE *biptr) {
  using namespace fli_detail;
  Surface s = SurfaceOf(biptr);
  if (s.width <= 0 || s.height <= 0) return;
  Dirty d = Dirty::Load();
  d.Widen(0, static_cast<int16_t>(s.width - 1), 0);
  d.Widen(0, static_cast<int16_t>(s.width - 1), static_cast<int16_t>(s.height - 1));
  d.Store();
  if (blackStands && blackSurface == biptr) {
    for (int i = 0; i < nspans; ++i) std::memset(spans[i].p, 0, static_cast<size_t>(spans[i].n));
  } else {
    std::memset(s.pixels, 0, static_cast<size_t>(s.rowBytes) * static_cast<size_t>(s.height));
  }
  nspans = 0;
  if (inFrame) {
    blackStands = true;
    blackSurface = biptr;
    g_logWrites = true;
  }
}
