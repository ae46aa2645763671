// SPDX-License-Identifier: MIT
// GDI objects inside the layer: device contexts and logical palettes, and
// what USER calls of GDI.
#pragma once
#include <cstdint>
#include <vector>

#include "host/api/gdi.h"

namespace host::detail {

// The palette a DC has before SelectPalette: the 16 VGA colours.
constexpr HPALETTE kDefaultPalette = 0x3000;

struct Palette {
  std::vector<uint32_t> rgb;  // 0x00RRGGBB per entry
};

struct DC {
  HWND hwnd = 0;
  RECT clip = {0, 0, 0, 0};  // the paint area, client coordinates
  HPALETTE palette = 0;
};

// Device contexts (dc.cpp), made by BeginPaint for one window and clipped
// to rect.
HDC CreatePaintDC(HWND hwnd, const RECT &clip);
void ReleasePaintDC(HDC hdc);
DC *FindDC(HDC hdc);
void ResetDCs();
unsigned LiveDCs();

// Logical palettes (palette.cpp).
// The DC's selected palette (the default palette when none or deleted).
const Palette &SelectedPalette(const DC &dc);
// Realises the DC's palette: its number of entries, or 0 when its colours
// are those realised last (or there is no such DC). *from is the DC's window.
UINT RealiseColours(HDC hdc, HWND *from);
void ResetPalettes();
unsigned LivePalettes();

}  // namespace host::detail
