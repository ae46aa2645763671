// Device contexts and logical palettes. There is no system palette: a
// realised palette is mapped to RGB as it stands, and the top-level windows
// hear of it (WM_PALETTECHANGED) when its colours differ from the last ones.
#include <map>

#include "host/user/state.h"
#include "objects.h"

namespace host::detail {

namespace {

constexpr HPALETTE kDefaultPalette = 0x3000;

struct Gdi {
  std::map<HDC, DC> dcs;
  std::map<HPALETTE, Palette> palettes;
  HandlePool hdcs{0x4000, 0x4FFF};
  HandlePool hpalettes{0x5000, 0xFFFF};
  std::vector<uint32_t> realised;  // colours of the last realised palette
};

Gdi gdi;

const Palette &DefaultPalette() {
  // The 16 colours of the standard VGA set.
  static const Palette p{{0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                          0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                          0x00FFFF, 0xFFFFFF}};
  return p;
}

}  // namespace

DC *FindDC(HDC hdc) {
  auto it = gdi.dcs.find(hdc);
  return it == gdi.dcs.end() ? nullptr : &it->second;
}

const Palette &SelectedPalette(const DC &dc) {
  auto it = gdi.palettes.find(dc.palette);
  return it == gdi.palettes.end() ? DefaultPalette() : it->second;
}

HDC CreatePaintDC(HWND hwnd, const RECT &clip) {
  HDC h = gdi.hdcs.Take();
  if (h != 0) gdi.dcs[h] = DC{hwnd, clip, kDefaultPalette};
  return h;
}

void ReleasePaintDC(HDC hdc) {
  if (gdi.dcs.erase(hdc)) gdi.hdcs.Give(hdc);
}

void ResetGdi() { gdi = Gdi{}; }

unsigned LivePalettes() { return static_cast<unsigned>(gdi.palettes.size()); }

unsigned LiveDCs() { return static_cast<unsigned>(gdi.dcs.size()); }

}  // namespace host::detail

using namespace host::detail;

HPALETTE CreatePalette(const LOGPALETTE *lplgpl) {
  if (lplgpl == nullptr || lplgpl->palNumEntries == 0) return 0;
  HPALETTE h = gdi.hpalettes.Take();
  if (h == 0) return 0;
  Palette p;
  p.rgb.resize(lplgpl->palNumEntries);
  for (size_t i = 0; i < p.rgb.size(); ++i) {
    const PALETTEENTRY &e = lplgpl->palPalEntry[i];
    p.rgb[i] = uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
  }
  gdi.palettes[h] = std::move(p);
  return h;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hpal, BOOL) {
  DC *dc = FindDC(hdc);
  if (dc == nullptr || (hpal != kDefaultPalette && gdi.palettes.count(hpal) == 0)) return 0;
  HPALETTE old = dc->palette;
  dc->palette = hpal;
  return old;
}

UINT RealizePalette(HDC hdc) {
  DC *dc = FindDC(hdc);
  if (dc == nullptr) return 0;
  const std::vector<uint32_t> &rgb = SelectedPalette(*dc).rgb;
  if (rgb == gdi.realised) return 0;
  gdi.realised = rgb;
  HWND from = dc->hwnd;
  // Every top-level window hears of it, the realising one included.
  std::vector<HWND> tops;
  for (HWND h : L().order)
    if (Find(h)->owner == 0) tops.push_back(h);
  for (HWND h : tops) SendMessage(h, WM_PALETTECHANGED, from, 0);
  return static_cast<UINT>(rgb.size());
}

BOOL DeleteObject(HGDIOBJ ho) {
  if (ho == kDefaultPalette || gdi.palettes.erase(ho) == 0) return FALSE;
  gdi.hpalettes.Give(ho);
  return TRUE;
}
