// StretchDIBits for 8-bit DIBs into a window's client pixels: through a
// 256-entry colour lookup, nearest-neighbour when the sizes differ, clipped
// to the paint area, the client area and the source bitmap. Clipping is done
// once per call; the row loops then run without checks.
#include <algorithm>
#include <cstring>

#include "host/testing.h"
#include "host/user/client.h"
#include "objects.h"
#include "rows.h"

using namespace host::detail;

namespace {

bool keepDrawnRows = true;

// The colour of each pixel value, from the DIB's table.
bool BuildLookup(const BITMAPINFO *bmi, UINT usage, const DC &dc, uint32_t lut[256]) {
  const BITMAPINFOHEADER &h = bmi->bmiHeader;
  DWORD used = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed;
  const BYTE *table = reinterpret_cast<const BYTE *>(bmi) + h.biSize;
  std::fill_n(lut, 256, 0u);
  if (usage == DIB_PAL_COLORS) {
    const std::vector<uint32_t> &pal = SelectedPalette(dc).rgb;
    for (DWORD i = 0; i < used; ++i) {
      WORD idx;
      std::memcpy(&idx, table + 2 * i, 2);
      lut[i] = idx < pal.size() ? pal[idx] : 0;
    }
    return true;
  }
  if (usage == DIB_RGB_COLORS) {
    for (DWORD i = 0; i < used; ++i) {
      const BYTE *q = table + 4 * i;  // blue, green, red, reserved
      lut[i] = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
    }
    return true;
  }
  return false;
}

// d[i] = t[map[i]]: a translated source row spread over the destination.
void SpreadRow(const uint32_t *t, const int *map, uint32_t *d, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t c0 = t[map[i]], c1 = t[map[i + 1]], c2 = t[map[i + 2]], c3 = t[map[i + 3]];
    d[i] = c0, d[i + 1] = c1, d[i + 2] = c2, d[i + 3] = c3;
  }
  for (; i < n; ++i) d[i] = t[map[i]];
}

// d[i] = lut[s[map[i]]]: source columns skipped when shrinking.
void PickRow(const BYTE *s, const int *map, uint32_t *d, int n, const uint32_t *lut) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t c0 = lut[s[map[i]]], c1 = lut[s[map[i + 1]]];
    uint32_t c2 = lut[s[map[i + 2]]], c3 = lut[s[map[i + 3]]];
    d[i] = c0, d[i + 1] = c1, d[i + 2] = c2, d[i + 3] = c3;
  }
  for (; i < n; ++i) d[i] = lut[s[map[i]]];
}

// The first x in [lo, hi) for which past(x) holds (hi when none does);
// past must hold for every x after one for which it holds.
template <typename Past>
int FirstColumn(int lo, int hi, Past past) {
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (past(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// What a call drew, handed on as bands of rows: a row joins the band above
// it unless a quarter or more of the band would then be pixels not drawn.
class Bands {
 public:
  void Add(const ClientArea &w, int y, int x0, int x1) {
    const int64_t drawn = drawn_ + (x1 - x0);
    if (top_ < bottom_ && y == bottom_) {
      const int left = std::min(left_, x0), right = std::max(right_, x1);
      if (4 * (int64_t(right - left) * (y + 1 - top_) - drawn) < int64_t(right - left) * (y + 1 - top_)) {
        left_ = left, right_ = right, bottom_ = y + 1, drawn_ = drawn;
        return;
      }
    }
    End(w);
    left_ = x0, right_ = x1, top_ = y, bottom_ = y + 1, drawn_ = x1 - x0;
  }
  // Hands on the band being built.
  void End(const ClientArea &w) {
    if (top_ < bottom_) ClientChanged(w, RECT{int16_t(left_), int16_t(top_), int16_t(right_), int16_t(bottom_)});
    top_ = bottom_ = 0;
  }

 private:
  int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
  int64_t drawn_ = 0;  // pixels drawn inside the band
};

// A row at twice the width from its translated source pixels t.
void DoubleRow(const RowKernels &k, const uint32_t *t, uint32_t *d, int n, int phase) {
  if (phase) *d++ = *t++, --n;
  k.twice(t, d, n / 2);
  if (n & 1) d[n - 1] = t[n / 2];
}

}  // namespace

void host::KeepDrawnRows(bool keep) { keepDrawnRows = keep; }


int16_t StretchDIBits(HDC hdc, int16_t xDest, int16_t yDest, int16_t destWidth, int16_t destHeight,
                      int16_t xSrc, int16_t ySrc, int16_t srcWidth, int16_t srcHeight,
                      const void *lpBits, const BITMAPINFO *lpbmi, UINT iUsage, DWORD rop) {
  DC *dc = FindDC(hdc);
  if (dc == nullptr || lpBits == nullptr || lpbmi == nullptr || rop != SRCCOPY) return 0;
  const BITMAPINFOHEADER &h = lpbmi->bmiHeader;
  if (h.biBitCount != 8 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biWidth > 0x7FFF || h.biHeight > 0x7FFF || h.biHeight < -0x7FFF)
    return 0;
  if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
  ClientArea w;
  if (!GetClientArea(dc->hwnd, &w)) return 0;
  // The colours of the last call, split once: a player paints with the
  // same colours call after call. The layer runs on one thread.
  static ColourTable table;
  uint32_t lut[256];
  if (!BuildLookup(lpbmi, iUsage, *dc, lut)) return 0;
  if (std::memcmp(lut, table.rgb, sizeof lut) != 0) {
    std::memcpy(table.rgb, lut, sizeof lut);
    table.Split();
  }

  const int bw = h.biWidth, bh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const bool bottomUp = h.biHeight > 0;
  const size_t stride = (size_t(bw) + 3) & ~size_t(3);
  const BYTE *bits = static_cast<const BYTE *>(lpBits);
  // Source row k (0 = the top row of the source rectangle) lies at storage
  // row ySrc + srcHeight - 1 - k counted from the bottom.
  auto storageRow = [&](int k) -> int {
    int fromBottom = ySrc + srcHeight - 1 - k;
    if (fromBottom < 0 || fromBottom >= bh) return -1;
    return bottomUp ? fromBottom : bh - 1 - fromBottom;
  };

  // Destination pixels drawn: inside the destination rectangle, the paint
  // area and the client area.
  int x0 = std::max({int(xDest), int(dc->clip.left), 0});
  int y0 = std::max({int(yDest), int(dc->clip.top), 0});
  int x1 = std::min({xDest + destWidth, int(dc->clip.right), int(w.width)});
  int y1 = std::min({yDest + destHeight, int(dc->clip.bottom), int(w.height)});
  if (x0 >= x1 || y0 >= y1) return srcHeight;

  // The source column of destination column x. It never decreases with x,
  // so the columns that fall inside the bitmap are one run [xa, xb).
  const bool sameWidth = destWidth == srcWidth;
  auto srcCol = [&](int x) {
    return xSrc + (sameWidth ? x - xDest : int(int64_t(x - xDest) * srcWidth / destWidth));
  };
  int xa = x0, xb = x1;
  if (sameWidth) {
    int sx0 = srcCol(x0);
    xa = std::max(x0, x0 - sx0);
    xb = std::min(x1, x0 + (bw - sx0));
  } else {
    while (xa < xb && srcCol(xa) < 0) ++xa;
    while (xb > xa && srcCol(xb - 1) >= bw) --xb;
  }
  const int n = xb - xa;
  const int c0 = n > 0 ? srcCol(xa) : 0;  // first source column used
  const int span = n > 0 ? srcCol(xb - 1) - c0 + 1 : 0;
  // Scaled, each source row is translated once (span pixels) and then
  // spread by a map of offsets from c0 per destination column, or picked
  // through that map when shrinking. Twice the width needs no map.
  const bool doubled = destWidth == 2 * srcWidth;
  const bool grow = !sameWidth && !doubled && n > span;
  std::vector<int> map;
  std::vector<uint32_t> translated;
  if (!sameWidth && !doubled && n > 0) {
    map.resize(size_t(n));
    for (int i = 0; i < n; ++i) map[size_t(i)] = srcCol(xa + i) - c0;
  }
  if (grow || doubled) translated.resize(size_t(span));

  const RowKernels &kernels = AllRowKernels().front();
  uint32_t *px = w.pixels;
  const size_t cw = w.width;
  const size_t used = sameWidth ? size_t(n) : size_t(span);  // source bytes read per row
  auto rowOf = [&](int y) {
    return storageRow(destHeight == srcHeight ? y - yDest
                                              : int(int64_t(y - yDest) * srcHeight / destHeight));
  };
  // Rows whose source bytes and colours are what they were drawn from last
  // time are left as they are, and of the others only the columns from the
  // first to the last changed byte are drawn again; only what was drawn is
  // handed on.
  DrawnRows &drawn = *w.drawn;
  // At actual size only the offsets between destination and source matter:
  // calls for different rectangles of one picture (each frame's changed
  // part) share the rows kept.
  DrawnRows::Geometry g{xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bw,
                        h.biHeight, px, w.width, w.height, sameWidth};
  if (sameWidth && destHeight == srcHeight)
    g = {0, 0, -1, -1, xSrc - xDest, ySrc + srcHeight + yDest, 0, 0, bw, h.biHeight, px,
         w.width, w.height, true};
  const bool keep = keepDrawnRows && drawn.Begin(g, lut);
  Bands drawnRows;
  int prevRow = -1;  // storage row drawn into destination row y - 1
  int row = rowOf(y0);
  for (int y = y0; y < y1 && n > 0; ++y) {
    // Bottom-up rows are read downwards through memory, which the hardware
    // prefetch follows poorly: fetch the next source row ahead.
    int next = y + 1 < y1 ? rowOf(y + 1) : -1;
    if (next >= 0 && next != row) {
      const BYTE *p = bits + size_t(next) * stride + c0;
      for (size_t off = 0; off < used; off += 64) __builtin_prefetch(p + off);
      __builtin_prefetch(p + used - 1);
    }
    if (row < 0) {  // outside the bitmap: nothing drawn
      prevRow = row;
      row = next;
      continue;
    }
    const BYTE *src = bits + size_t(row) * stride;
    // The source columns [first, last] to draw from, and the destination
    // columns [dx0, dx1) that show them.
    int first = c0, last = c0 + int(used) - 1;
    if (keep && !drawn.MustDraw(y, xa, xb, src, c0, used, &first, &last)) {
      prevRow = row;
      row = next;
      continue;
    }
    int dx0 = xa, dx1 = xb;
    if (first != c0 || last != c0 + int(used) - 1) {
      if (sameWidth) {
        dx0 = xa + (first - c0);
        dx1 = xa + (last - c0) + 1;
      } else {
        dx0 = FirstColumn(xa, xb, [&](int x) { return srcCol(x) >= first; });
        dx1 = FirstColumn(dx0, xb, [&](int x) { return srcCol(x) > last; });
      }
    }
    if (dx0 < dx1) {
      const int off = dx0 - xa, count = dx1 - dx0;
      uint32_t *d = px + size_t(y) * cw + dx0;
      if (row == prevRow) {  // a repeated source row: copy the one above
        std::memcpy(d, d - cw, size_t(count) * 4);
      } else if (sameWidth) {
        kernels.translate(src + c0 + off, d, count, table);
      } else if (doubled || grow) {
        // The source pixels of those columns translated once, then spread.
        const int sc0 = srcCol(dx0), sc1 = srcCol(dx1 - 1);
        uint32_t *t = translated.data() + (sc0 - c0);
        kernels.translate(src + sc0, t, sc1 - sc0 + 1, table);
        if (doubled) DoubleRow(kernels, t, d, count, (dx0 - xDest) & 1);
        else SpreadRow(translated.data(), map.data() + off, d, count);
      } else {
        PickRow(src + c0, map.data() + off, d, count, lut);
      }
      drawnRows.Add(w, y, dx0, dx1);
    }
    if (keep) drawn.Drew(y, xa, xb, src, first, last);
    prevRow = row;
    row = next;
  }
  drawnRows.End(w);
  return srcHeight;
}
