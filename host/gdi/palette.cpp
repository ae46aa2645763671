// SPDX-License-Identifier: MIT
// Logical palettes. There is no system palette: a realised palette is mapped
// to RGB as it stands; USER tells the top-level windows of it
// (WM_PALETTECHANGED) when its colours differ from the last ones.
#include <cstddef>
#include <map>

#include "host/base/handles.h"
#include "objects.h"

namespace host::detail {

namespace {

struct Palettes {
  std::map<HPALETTE, Palette> live;
  HandlePool handles{0x5000, 0xFFFF};
  std::vector<uint32_t> realised;  // colours of the last realised palette
};

Palettes palettes;

const Palette &DefaultPalette() {
  // The 16 colours of the standard VGA set.
  static const Palette p{{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                          0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                          0x00FFFF, 0xFFFFFF}};
  return p;
}

}  // namespace

const Palette &SelectedPalette(const DC &dc) {
  auto it = palettes.live.find(dc.palette);
  return it == palettes.live.end() ? DefaultPalette() : it->second;
}

UINT RealiseColours(HDC hdc, HWND *from) {
  DC *dc = FindDC(hdc);
  if (dc == nullptr) return 0;
  const std::vector<uint32_t> &rgb = SelectedPalette(*dc).rgb;
  if (rgb == palettes.realised) return 0;
  palettes.realised = rgb;
  *from = dc->hwnd;
  return static_cast<UINT>(rgb.size());
}

void ResetPalettes() { palettes = Palettes{}; }

unsigned LivePalettes() { return static_cast<unsigned>(palettes.live.size()); }

}  // namespace host::detail

using namespace host::detail;

HPALETTE CreatePalette(const LOGPALETTE *lplgpl) {
  if (lplgpl == nullptr || lplgpl->palNumEntries == 0) return 0;
  HPALETTE h = palettes.handles.Take();
  if (h == 0) return 0;
  Palette p;
  p.rgb.resize(lplgpl->palNumEntries);
  for (size_t i = 0; i < p.rgb.size(); ++i) {
    const PALETTEENTRY &e = lplgpl->palPalEntry[i];
    p.rgb[i] = uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
  }
  palettes.live[h] = std::move(p);
  return h;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL) {
  DC *dc = FindDC(hdc);
  if (dc == nullptr || (hpal != kDefaultPalette && palettes.live.count(hpal) == 0)) return 0;
  HPALETTE old = dc->palette;
  dc->palette = hpal;
  return old;
}

BOOL DeleteObject(HGDIOBJ ho) {
  if (ho == kDefaultPalette || palettes.live.erase(ho) == 0) return FALSE;
  palettes.handles.Give(ho);
  return TRUE;
}
