// SPDX-License-Identifier: MIT
// Beyond the classic API: filling rectangles and one line of text in the
// system's font, drawn through a device context into a window's client pixels.
#include <algorithm>
#include <string>

#include "host/gdi/objects.h"
#include "state.h"

namespace host::detail {
namespace {

// Both drawing calls resolve a device context to its window, clip to the paint and client areas,
// and write 32-bit colours straight into the window's pixel buffer. They then make the window's
// drawn record forget what it held, note the area as written over or as text, and add it to the
// dirty parts, which a later flush pushes to the backend.
constexpr HGDIOBJ kBlackBrush = 0x3F00;

// The colour of a brush, false for none.
bool BrushColour(HBRUSH hbr, uint32_t *rgb) {
  if (hbr == kBlackBrush) return *rgb = 0, true;
  // Handles 1 to 10 are a system colour index plus one, so brush 6 gives SysColor(5), the window
  // colour.
  if (hbr == 0 || hbr > 10) return false;
  *rgb = SysColor(hbr - 1);
  return true;
}

// The part of r inside the paint area and the client area.
bool ClipToDC(const DC &dc, const Window &w, RECT *r) {
  r->left = std::max({r->left, dc.clip.left, int16_t(0)});
  r->top = std::max({r->top, dc.clip.top, int16_t(0)});
  r->right = std::min({r->right, dc.clip.right, w.clientWidth});
  r->bottom = std::min({r->bottom, dc.clip.bottom, w.clientHeight});
  return r->left < r->right && r->top < r->bottom;
}

}  // namespace
}  // namespace host::detail

using namespace host::detail;

HGDIOBJ GetStockObject(int16_t fnObject) { return fnObject == BLACK_BRUSH ? kBlackBrush : 0; }

int16_t FillRect(HDC hDC, const RECT *lprc, HBRUSH hbr) {
  DC *dc = FindDC(hDC);
  uint32_t rgb;
  if (dc == nullptr || lprc == nullptr || !BrushColour(hbr, &rgb)) return 0;
  Window *w = WindowOf(dc->hwnd);
  RECT r = *lprc;
  if (w == nullptr) return 0;
  // A rectangle wholly outside the paint or client area still counts as success, with nothing
  // written or marked dirty.
  if (!ClipToDC(*dc, *w, &r)) return 1;
  for (int y = r.top; y < r.bottom; ++y)
    std::fill_n(&w->pixels[size_t(y) * w->clientWidth + r.left], r.right - r.left, rgb);
  w->drawn.Forget();
  WrittenOver(w, r);
  AddDirty(w, r);
  return 1;
}

int16_t DrawText(HDC hDC, LPCSTR lpString, int16_t nCount, RECT *lpRect, UINT uFormat) {
  DC *dc = FindDC(hDC);
  if (dc == nullptr || lpString == nullptr || lpRect == nullptr) return 0;
  Window *w = WindowOf(dc->hwnd);
  if (w == nullptr) return 0;
  std::string text = nCount < 0 ? std::string(lpString) : std::string(lpString, size_t(nCount));
  host::TextImage img = TheBackend().RenderText(text);
  if (img.width <= 0 || img.height <= 0 || img.coverage.size() < size_t(img.width) * img.height)
    return 0;
  int x = lpRect->left, y = lpRect->top;
  if (uFormat & DT_CENTER) x = (lpRect->left + lpRect->right - img.width) / 2;
  if (uFormat & DT_VCENTER) y = (lpRect->top + lpRect->bottom - img.height) / 2;
  // RECT holds 16-bit coordinates, so the sums are clamped before narrowing: x = 32760 with a
  // 20-pixel image ends at 32767 instead of wrapping to a negative edge.
  RECT r = {int16_t(std::max(x, -32768)), int16_t(std::max(y, -32768)),
            int16_t(std::min(x + img.width, 32767)), int16_t(std::min(y + img.height, 32767))};
  if (!ClipToDC(*dc, *w, &r)) return int16_t(img.height);
  const uint32_t fg = SysColor(COLOR_WINDOWTEXT), bg = SysColor(COLOR_WINDOW);
  auto mix = [](uint32_t a, uint32_t b, int c, int shift) {
    int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // Adding 127 rounds to nearest; coverage 0 gives exactly a and 255 exactly b.
    return uint32_t((ca * (255 - c) + cb * c + 127) / 255) << shift;
  };
  for (int py = r.top; py < r.bottom; ++py)
    for (int px = r.left; px < r.right; ++px) {
      // Only r was clipped; x and y remain the image's origin, so with x = -3 pixel 0 reads column
      // 3.
      int c = img.coverage[size_t(py - y) * img.width + (px - x)];
      w->pixels[size_t(py) * w->clientWidth + px] = mix(bg, fg, c, 16) | mix(bg, fg, c, 8) | mix(bg, fg, c, 0);
    }
  w->drawn.Forget();
  AddText(w, host::ClientText{r, x, y, text, fg, bg});
  AddDirty(w, r);
  return int16_t(img.height);
}
