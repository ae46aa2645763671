// GDI objects inside the layer: device contexts and logical palettes.
#pragma once
#include <cstdint>
#include <vector>

#include "host/api/gdi.h"

namespace host::detail {

struct Palette {
  std::vector<uint32_t> rgb;  // 0x00RRGGBB per entry
};

struct DC {
  HWND hwnd = 0;
  RECT clip = {0, 0, 0, 0};  // the paint area, client coordinates
  HPALETTE palette = 0;
};

DC *FindDC(HDC hdc);
// The DC's selected palette (the default palette when none or deleted).
const Palette &SelectedPalette(const DC &dc);

}  // namespace host::detail
