// Menus: the class menu of a window and its check marks, by command id.
#include "state.h"

namespace host::detail {

const MENURES *MenuRes(HMENU h) {
  auto it = L().menus.find(h);
  return it == L().menus.end() ? nullptr : it->second.res;
}

}  // namespace host::detail

using namespace host::detail;

HMENU GetMenu(HWND hWnd) {
  Window *w = Find(hWnd);
  return w ? w->menu : 0;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  auto it = L().menus.find(hMenu);
  if (it == L().menus.end() || it->second.res == nullptr) return static_cast<DWORD>(-1);
  Menu &m = it->second;
  bool found = false;
  for (UINT p = 0; p < m.res->count && !found; ++p)
    for (UINT i = 0; i < m.res->popups[p].count && !found; ++i)
      found = m.res->popups[p].items[i].id == uIDCheckItem;
  if (!found) return static_cast<DWORD>(-1);
  bool was = m.checks[uIDCheckItem];
  bool now = (uCheck & MF_CHECKED) != 0;
  m.checks[uIDCheckItem] = now;
  if (was != now && m.hwnd != 0) B().MenuCheckChanged(m.hwnd, uIDCheckItem, now);
  return was ? MF_CHECKED : MF_UNCHECKED;
}
