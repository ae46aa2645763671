// StretchDIBits for 8-bit DIBs into a window's client pixels: through a
// 256-entry colour lookup, nearest-neighbour when the sizes differ, clipped
// to the paint area, the client area and the source bitmap.
#include <algorithm>
#include <cstring>

#include "host/user/state.h"
#include "objects.h"

using namespace host::detail;

namespace {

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

// One row through the lookup, four pixels a step: all four colours are
// looked up before any is stored, so the stores force no reloads.
void Translate(const BYTE *s, uint32_t *d, int n, const uint32_t *lut) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t c0 = lut[s[i]], c1 = lut[s[i + 1]], c2 = lut[s[i + 2]], c3 = lut[s[i + 3]];
    d[i] = c0, d[i + 1] = c1, d[i + 2] = c2, d[i + 3] = c3;
  }
  for (; i < n; ++i) d[i] = lut[s[i]];
}

}  // namespace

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
  Window *w = Find(dc->hwnd);
  if (w == nullptr) return 0;
  uint32_t lut[256];
  if (!BuildLookup(lpbmi, iUsage, *dc, lut)) return 0;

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
  int x1 = std::min({xDest + destWidth, int(dc->clip.right), int(w->clientWidth)});
  int y1 = std::min({yDest + destHeight, int(dc->clip.bottom), int(w->clientHeight)});
  if (x0 >= x1 || y0 >= y1) return srcHeight;

  uint32_t *px = w->pixels.data();
  const size_t cw = w->clientWidth;
  if (destWidth == srcWidth && destHeight == srcHeight) {
    // Actual size: source columns follow destination columns one to one.
    int sx0 = xSrc + (x0 - xDest);
    int lo = std::max(x0, x0 + (0 - sx0)), hi = std::min(x1, x0 + (bw - sx0));
    for (int y = y0; y < y1 && lo < hi; ++y) {
      int row = storageRow(y - yDest);
      if (row < 0) continue;
      const BYTE *s = bits + size_t(row) * stride + (xSrc + (lo - xDest));
      uint32_t *d = px + size_t(y) * cw + lo;
      Translate(s, d, hi - lo, lut);
    }
  } else {
    std::vector<int> colOf(size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) {
      int sx = xSrc + int((long(x - xDest) * srcWidth) / destWidth);
      colOf[x - x0] = (sx >= 0 && sx < bw) ? sx : -1;
    }
    for (int y = y0; y < y1; ++y) {
      int row = storageRow(int((long(y - yDest) * srcHeight) / destHeight));
      if (row < 0) continue;
      const BYTE *s = bits + size_t(row) * stride;
      uint32_t *d = px + size_t(y) * cw;
      for (int x = x0; x < x1; ++x)
        if (colOf[x - x0] >= 0) d[x] = lut[s[colOf[x - x0]]];
    }
  }
  AddDirty(w, RECT{int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1)});
  return srcHeight;
}
