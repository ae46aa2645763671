// SPDX-License-Identifier: MIT
// Update areas and painting: InvalidateRect, BeginPaint and EndPaint, the
// changed client pixels pushed to the backend, and the top-level windows told
// of a realised palette.
#include <algorithm>

#include "host/gdi/objects.h"
#include "state.h"

namespace host::detail {

namespace {

bool Clip(const Window *w, RECT *r) {
  r->left = std::max<int16_t>(r->left, 0);
  r->top = std::max<int16_t>(r->top, 0);
  r->right = std::min(r->right, w->clientWidth);
  r->bottom = std::min(r->bottom, w->clientHeight);
  return r->left < r->right && r->top < r->bottom;
}

void Union(RECT *a, const RECT &b) {
  a->left = std::min(a->left, b.left);
  a->top = std::min(a->top, b.top);
  a->right = std::max(a->right, b.right);
  a->bottom = std::max(a->bottom, b.bottom);
}

// Adds r, clipped to the client area, to the area (*area, *has).
void Accumulate(const Window *w, RECT r, RECT *area, bool *has) {
  if (!Clip(w, &r)) return;
  if (*has) {
    Union(area, r);
  } else {
    *area = r;
    *has = true;
  }
}

int64_t Area(const RECT &r) { return int64_t(r.right - r.left) * (r.bottom - r.top); }

}  // namespace

void Invalidate(Window *w, const RECT *r) {
  Accumulate(w, r ? *r : RECT{0, 0, w->clientWidth, w->clientHeight}, &w->update, &w->hasUpdate);
}

void AddDirty(Window *w, const RECT &r) {
  RECT c = r;
  if (!Clip(w, &c)) return;
  std::vector<RECT> &parts = w->dirtyParts;
  if (parts.size() < kDirtyParts) {
    parts.push_back(c);
    return;
  }
  // No room: joined to the part it grows least.
  RECT *best = nullptr;
  int64_t growth = 0;
  for (RECT &p : parts) {
    RECT u = p;
    Union(&u, c);
    if (best == nullptr || Area(u) - Area(p) < growth) best = &p, growth = Area(u) - Area(p);
  }
  Union(best, c);
}

void ClearDirty(Window *w) { w->dirtyParts.clear(); }

void PushPixels(Window *w, bool handOver) {
  PushTexts(w);
  if (w->dirtyParts.empty() && !handOver) return;
  ClientPixels px{w->pixels.data(), w->clientWidth, w->clientHeight, w->clientWidth,
                  w->pixels.fd()};
  if (w->dirtyParts.empty()) TheBackend().PixelsChanged(w->hwnd, RECT{0, 0, 0, 0}, px);
  // Taken first: the backend may call back into the layer.
  std::vector<RECT> parts;
  parts.swap(w->dirtyParts);
  for (const RECT &r : parts) TheBackend().PixelsChanged(w->hwnd, r, px);
}

void FlushPixels() {
  for (HWND h : TheLayer().order) PushPixels(WindowOf(h));
}

bool GetClientArea(HWND hwnd, ClientArea *area) {
  Window *w = WindowOf(hwnd);
  if (w == nullptr) return false;
  *area = ClientArea{w, w->pixels.data(), w->clientWidth, w->clientHeight, &w->drawn};
  return true;
}

void ClientChanged(const ClientArea &area, const RECT &r) {
  WrittenOver(area.window, r);
  AddDirty(area.window, r);
}

uint32_t SysColor(int index) {
  uint32_t desktop;
  if (TheBackend().SystemColour(index, &desktop)) return desktop & 0xFFFFFF;
  static const uint32_t colors[] = {
      0xC0C0C0,  // scroll bar
      0x008080,  // desktop
      0x000080,  // active caption
      0xFFFFFF,  // inactive caption
      0xC0C0C0,  // menu
      0xFFFFFF,  // window
      0x000000,  // window frame
      0x000000,  // menu text
      0x000000,  // window text
      0xFFFFFF,  // caption text
  };
  return (index >= 0 && index < int(std::size(colors))) ? colors[index] : 0xFFFFFF;
}

}  // namespace host::detail

using namespace host::detail;

void InvalidateRect(HWND hWnd, const RECT *lpRect, BOOL) {
  if (Window *w = WindowOf(hWnd)) Invalidate(w, lpRect);
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT *lpPaint) {
  Window *w = WindowOf(hWnd);
  if (w == nullptr || lpPaint == nullptr) return 0;
  *lpPaint = PAINTSTRUCT{};
  if (w->hasUpdate && !w->minimized) lpPaint->rcPaint = w->update;
  w->hasUpdate = false;
  lpPaint->fErase = FALSE;
  lpPaint->hdc = CreatePaintDC(hWnd, lpPaint->rcPaint);
  return lpPaint->hdc;
}

void EndPaint(HWND, const PAINTSTRUCT *lpPaint) {
  if (lpPaint != nullptr) ReleasePaintDC(lpPaint->hdc);
  FlushPixels();
}

UINT RealizePalette(HDC hdc) {
  HWND from = 0;
  UINT entries = RealiseColours(hdc, &from);
  if (entries == 0) return 0;
  // Every top-level window hears of it, the realising one included.
  std::vector<HWND> tops;
  for (HWND h : TheLayer().order)
    if (WindowOf(h)->owner == 0) tops.push_back(h);
  for (HWND h : tops) SendMessage(h, WM_PALETTECHANGED, from, 0);
  return entries;
}
