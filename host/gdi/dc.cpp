// SPDX-License-Identifier: MIT
// Device contexts: BeginPaint makes one for a window, clipped to the paint
// area; drawing calls find the window and the palette through it.
#include <map>

#include "host/base/handles.h"
#include "objects.h"

namespace host::detail {

namespace {

struct DCs {
  std::map<HDC, DC> live;
  HandlePool handles{0x4000, 0x4FFF};
};

DCs dcs;

}  // namespace

DC *FindDC(HDC hdc) {
  auto it = dcs.live.find(hdc);
  return it == dcs.live.end() ? nullptr : &it->second;
}

HDC CreatePaintDC(HWND hwnd, const RECT &clip) {
  HDC h = dcs.handles.Take();
  if (h != 0) dcs.live[h] = DC{hwnd, clip, kDefaultPalette};
  return h;
}

void ReleasePaintDC(HDC hdc) {
  if (dcs.live.erase(hdc)) dcs.handles.Give(hdc);
}

void ResetDCs() { dcs = DCs{}; }

unsigned LiveDCs() { return static_cast<unsigned>(dcs.live.size()); }

}  // namespace host::detail
