// SPDX-License-Identifier: MIT
// What USER lends GDI: the pixels of a window's client area to draw into,
// and the way to hand a change on to the backend. GDI reaches windows through
// this header alone; their state stays USER's own.
#pragma once
#include <cstdint>

#include "host/base/types.h"
#include "host/gdi/drawn_rows.h"

namespace host::detail {

struct Window;

// A window's client pixels as they stand now: 0x00RRGGBB, rows top-down,
// width pixels to a row. Good until the window changes size or goes.
struct ClientArea {
  Window *window = nullptr;
  uint32_t *pixels = nullptr;
  int16_t width = 0, height = 0;
  DrawnRows *drawn = nullptr;  // what StretchDIBits drew there; other writers forget it
};

// The client area of hwnd; false when there is no such window.
bool GetClientArea(HWND hwnd, ClientArea *area);
// Marks r (client coordinates) as changed: it is pushed to the backend.
void ClientChanged(const ClientArea &area, const RECT &r);

}  // namespace host::detail
