// SPDX-License-Identifier: MIT
// StretchDIBits into a window's client pixels: 8-bit DIBs through a
// 256-entry colour lookup, true-colour DIBs (16 bits of 5-5-5 or 5-6-5, 24
// bits) by their pixels' own colours; nearest-neighbour when the sizes
// differ, clipped to the paint area, the client area and the source bitmap.
// Clipping is done once per call; the row loops then run without checks.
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

// The same for true-colour pixels of `layout`.
template <HiColourLayout layout>
void PickHiColourRow(const BYTE *s, const int *map, uint32_t *d, int n) {
  constexpr int bytes = layout == kBgr24 ? 3 : 2;
  for (int i = 0; i < n; ++i) d[i] = HiColour(layout, s + bytes * map[i]);
}

void (*const kPickHiColour[kHiColourLayouts])(const BYTE *, const int *, uint32_t *, int) = {
    PickHiColourRow<kRgb555>, PickHiColourRow<kRgb565>, PickHiColourRow<kBgr24>};

// The layout of a DIB's pixels: -1 for 8 bits through a colour table, a
// HiColourLayout for the true-colour ones drawn here, -2 for any other.
// BI_BITFIELDS takes the masks (after the header) of 5-5-5 and 5-6-5 only.
int LayoutOf(const BITMAPINFO *bmi) {
  const BITMAPINFOHEADER &h = bmi->bmiHeader;
  if (h.biBitCount == 8 && h.biCompression == BI_RGB) return -1;
  if (h.biBitCount == 24 && h.biCompression == BI_RGB) return kBgr24;
  if (h.biBitCount != 16) return -2;
  if (h.biCompression == BI_RGB) return kRgb555;
  if (h.biCompression != BI_BITFIELDS) return -2;
  DWORD masks[3];
  std::memcpy(masks, reinterpret_cast<const BYTE *>(bmi) + h.biSize, sizeof masks);
  if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) return kRgb565;
  if (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) return kRgb555;
  return -2;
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

// One StretchDIBits call: the source bitmap, the destination clipped once,
// and the map from destination columns to source columns; Draw then runs the
// row loop without checks.
class Stretch {
 public:
  Stretch(const BITMAPINFOHEADER &h, int layout, const void *bits, int16_t xDest, int16_t yDest,
          int16_t destWidth, int16_t destHeight, int16_t xSrc, int16_t ySrc, int16_t srcWidth,
          int16_t srcHeight)
      : h_(h), layout_(layout), pixelBytes_(layout < 0 ? 1 : HiColourBytes(HiColourLayout(layout))),
        bits_(static_cast<const BYTE *>(bits)), bw_(h.biWidth),
        bh_(h.biHeight < 0 ? -h.biHeight : h.biHeight), bottomUp_(h.biHeight > 0),
        stride_((size_t(bw_) * size_t(pixelBytes_) + 3) & ~size_t(3)), xDest_(xDest), yDest_(yDest),
        destWidth_(destWidth), destHeight_(destHeight), xSrc_(xSrc), ySrc_(ySrc),
        srcWidth_(srcWidth), srcHeight_(srcHeight), sameWidth_(destWidth == srcWidth),
        doubled_(destWidth == 2 * srcWidth) {}

  // Destination pixels drawn: inside the destination rectangle, the paint
  // area and the client area. False when none is.
  bool Clip(const DC &dc, const ClientArea &w) {
    x0_ = std::max({int(xDest_), int(dc.clip.left), 0});
    y0_ = std::max({int(yDest_), int(dc.clip.top), 0});
    x1_ = std::min({xDest_ + destWidth_, int(dc.clip.right), int(w.width)});
    y1_ = std::min({yDest_ + destHeight_, int(dc.clip.bottom), int(w.height)});
    return x0_ < x1_ && y0_ < y1_;
  }

  // The destination columns that fall inside the bitmap, [xa, xb), and what
  // the rows need to spread or pick source pixels over them.
  void MapColumns() {
    xa_ = x0_, xb_ = x1_;
    if (sameWidth_) {
      int sx0 = SrcCol(x0_);
      xa_ = std::max(x0_, x0_ - sx0);
      xb_ = std::min(x1_, x0_ + (bw_ - sx0));
    } else {
      while (xa_ < xb_ && SrcCol(xa_) < 0) ++xa_;
      while (xb_ > xa_ && SrcCol(xb_ - 1) >= bw_) --xb_;
    }
    n_ = xb_ - xa_;
    c0_ = n_ > 0 ? SrcCol(xa_) : 0;
    const int span = n_ > 0 ? SrcCol(xb_ - 1) - c0_ + 1 : 0;
    // Scaled, each source row is translated once (span pixels) and then
    // spread by a map of offsets from c0 per destination column, or picked
    // through that map when shrinking. Twice the width needs no map.
    grow_ = !sameWidth_ && !doubled_ && n_ > span;
    if (!sameWidth_ && !doubled_ && n_ > 0) {
      map_.resize(size_t(n_));
      for (int i = 0; i < n_; ++i) map_[size_t(i)] = SrcCol(xa_ + i) - c0_;
    }
    if (grow_ || doubled_) translated_.resize(size_t(span));
    used_ = sameWidth_ ? size_t(n_) : size_t(span);
  }

  // Draws the rows into w through table (and lut when shrinking). Rows whose
  // source bytes and colours are what they were drawn from last time are left
  // as they are, and of the others only the columns from the first to the
  // last changed byte are drawn again; only what was drawn is handed on.
  void Draw(const ClientArea &w, const ColourTable &table, const uint32_t lut[256]) {
    DrawnRows &drawn = *w.drawn;
    const bool keep = keepDrawnRows && drawn.Begin(KeptGeometry(w), lut);
    Bands bands;
    int prevRow = -1;  // storage row drawn into destination row y - 1
    int row = RowOf(y0_);
    for (int y = y0_; y < y1_ && n_ > 0; ++y) {
      int next = y + 1 < y1_ ? RowOf(y + 1) : -1;
      Prefetch(next, row);
      int first = c0_, last = c0_ + int(used_) - 1;  // the source columns to draw from
      if (row >= 0) {
        const BYTE *src = bits_ + size_t(row) * stride_;
        if (!keep || drawn.MustDraw(y, xa_, xb_, src, c0_, used_, &first, &last)) {
          DrawRow(w, y, src, row == prevRow, first, last, table, lut, &bands);
          if (keep) drawn.Drew(y, xa_, xb_, src, first, last);
        }
      }
      prevRow = row;
      row = next;
    }
    bands.End(w);
  }

 private:
  // The source column of destination column x. It never decreases with x,
  // so the columns that fall inside the bitmap are one run.
  int SrcCol(int x) const {
    return xSrc_ + (sameWidth_ ? x - xDest_ : int(int64_t(x - xDest_) * srcWidth_ / destWidth_));
  }

  // Source row k (0 = the top row of the source rectangle) lies at storage
  // row ySrc + srcHeight - 1 - k counted from the bottom; -1 outside.
  int StorageRow(int k) const {
    int fromBottom = ySrc_ + srcHeight_ - 1 - k;
    if (fromBottom < 0 || fromBottom >= bh_) return -1;
    return bottomUp_ ? fromBottom : bh_ - 1 - fromBottom;
  }

  // The storage row shown in destination row y.
  int RowOf(int y) const {
    return StorageRow(destHeight_ == srcHeight_ ? y - yDest_
                                               : int(int64_t(y - yDest_) * srcHeight_ / destHeight_));
  }

  // Bottom-up rows are read downwards through memory, which the hardware
  // prefetch follows poorly: fetch the next source row ahead.
  void Prefetch(int next, int row) const {
    if (next < 0 || next == row) return;
    const size_t bytes = used_ * size_t(pixelBytes_);
    const BYTE *p = bits_ + size_t(next) * stride_ + size_t(c0_) * size_t(pixelBytes_);
    for (size_t off = 0; off < bytes; off += 64) __builtin_prefetch(p + off);
    __builtin_prefetch(p + bytes - 1);
  }

  // What the rows kept are compared by. At actual size only the offsets
  // between destination and source matter: calls for different rectangles of
  // one picture (each frame's changed part) share the rows kept.
  DrawnRows::Geometry KeptGeometry(const ClientArea &w) const {
    if (sameWidth_ && destHeight_ == srcHeight_)
      return {0, 0, -1, -1, xSrc_ - xDest_, ySrc_ + srcHeight_ + yDest_, 0, 0, bw_, h_.biHeight,
              layout_, pixelBytes_, w.pixels, w.width, w.height, true};
    return {xDest_, yDest_, destWidth_, destHeight_, xSrc_, ySrc_, srcWidth_, srcHeight_, bw_,
            h_.biHeight, layout_, pixelBytes_, w.pixels, w.width, w.height, sameWidth_};
  }

  // d[i] = the colour of source pixel col + i of row src, for i < n.
  void Translate(const BYTE *src, int col, uint32_t *d, int n, const ColourTable &table) const {
    if (layout_ < 0) kernels_.translate(src + col, d, n, table);
    else hiColour_.translate[layout_](src + size_t(col) * size_t(pixelBytes_), d, n);
  }

  // Draws destination row y from source row src: the destination columns
  // that show the source columns [first, last]. A repeated source row is
  // copied from the row above.
  void DrawRow(const ClientArea &w, int y, const BYTE *src, bool repeated, int first, int last,
               const ColourTable &table, const uint32_t lut[256], Bands *bands) {
    int dx0 = xa_, dx1 = xb_;
    if (first != c0_ || last != c0_ + int(used_) - 1) {
      if (sameWidth_) {
        dx0 = xa_ + (first - c0_);
        dx1 = xa_ + (last - c0_) + 1;
      } else {
        dx0 = FirstColumn(xa_, xb_, [&](int x) { return SrcCol(x) >= first; });
        dx1 = FirstColumn(dx0, xb_, [&](int x) { return SrcCol(x) > last; });
      }
    }
    if (dx0 >= dx1) return;
    const RowKernels &kernels = kernels_;
    const int off = dx0 - xa_, count = dx1 - dx0;
    const size_t cw = w.width;
    uint32_t *d = w.pixels + size_t(y) * cw + dx0;
    if (repeated) {
      std::memcpy(d, d - cw, size_t(count) * 4);
    } else if (sameWidth_) {
      Translate(src, c0_ + off, d, count, table);
    } else if (doubled_ || grow_) {
      // The source pixels of those columns translated once, then spread.
      const int sc0 = SrcCol(dx0), sc1 = SrcCol(dx1 - 1);
      uint32_t *t = translated_.data() + (sc0 - c0_);
      Translate(src, sc0, t, sc1 - sc0 + 1, table);
      if (doubled_) DoubleRow(kernels, t, d, count, (dx0 - xDest_) & 1);
      else SpreadRow(translated_.data(), map_.data() + off, d, count);
    } else if (layout_ < 0) {
      PickRow(src + c0_, map_.data() + off, d, count, lut);
    } else {
      kPickHiColour[layout_](src + size_t(c0_) * size_t(pixelBytes_), map_.data() + off, d, count);
    }
    bands->Add(w, y, dx0, dx1);
  }

  const RowKernels &kernels_ = AllRowKernels().front();
  const HiColourKernels &hiColour_ = AllHiColourKernels().front();
  const BITMAPINFOHEADER &h_;
  const int layout_;      // see LayoutOf
  const int pixelBytes_;  // bytes a source pixel
  const BYTE *bits_;
  const int bw_, bh_;
  const bool bottomUp_;
  const size_t stride_;
  const int xDest_, yDest_, destWidth_, destHeight_, xSrc_, ySrc_, srcWidth_, srcHeight_;
  const bool sameWidth_, doubled_;
  int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;  // the destination pixels drawn
  int xa_ = 0, xb_ = 0, n_ = 0;            // the columns inside the bitmap, n of them
  int c0_ = 0;                             // first source column used
  size_t used_ = 0;                        // source pixels read per row
  bool grow_ = false;
  std::vector<int> map_;
  std::vector<uint32_t> translated_;
};

// Whether the call can be drawn at all: a DC, uncompressed bits of a layout
// drawn here and of a size that fits, SRCCOPY, and rectangles that are not
// empty.
bool Drawable(const DC *dc, const void *bits, const BITMAPINFO *bmi, DWORD rop, int16_t destWidth,
              int16_t destHeight, int16_t srcWidth, int16_t srcHeight) {
  if (dc == nullptr || bits == nullptr || bmi == nullptr || rop != SRCCOPY) return false;
  const BITMAPINFOHEADER &h = bmi->bmiHeader;
  if (LayoutOf(bmi) == -2 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biWidth > 0x7FFF || h.biHeight > 0x7FFF || h.biHeight < -0x7FFF)
    return false;
  return destWidth > 0 && destHeight > 0 && srcWidth > 0 && srcHeight > 0;
}

}  // namespace

void host::KeepDrawnRows(bool keep) { keepDrawnRows = keep; }

int16_t StretchDIBits(HDC hdc, int16_t xDest, int16_t yDest, int16_t destWidth, int16_t destHeight,
                      int16_t xSrc, int16_t ySrc, int16_t srcWidth, int16_t srcHeight,
                      const void *lpBits, const BITMAPINFO *lpbmi, UINT iUsage, DWORD rop) {
  DC *dc = FindDC(hdc);
  if (!Drawable(dc, lpBits, lpbmi, rop, destWidth, destHeight, srcWidth, srcHeight)) return 0;
  ClientArea w;
  if (!GetClientArea(dc->hwnd, &w)) return 0;
  // The colours of the last call, split once: a player paints with the
  // same colours call after call. The layer runs on one thread.
  // True-colour pixels carry their own colours: their lookup stays all 0.
  static ColourTable table;
  const int layout = LayoutOf(lpbmi);
  uint32_t lut[256] = {};
  if (iUsage != DIB_PAL_COLORS && iUsage != DIB_RGB_COLORS) return 0;
  if (layout < 0 && !BuildLookup(lpbmi, iUsage, *dc, lut)) return 0;
  if (layout < 0 && std::memcmp(lut, table.rgb, sizeof lut) != 0) {
    std::memcpy(table.rgb, lut, sizeof lut);
    table.Split();
  }
  Stretch stretch(lpbmi->bmiHeader, layout, lpBits, xDest, yDest, destWidth, destHeight, xSrc, ySrc,
                  srcWidth, srcHeight);
  if (!stretch.Clip(*dc, w)) return srcHeight;
  stretch.MapColumns();
  stretch.Draw(w, table, lut);
  return srcHeight;
}
