// SPDX-License-Identifier: MIT
// Menus: the class menu of a window and its check marks, by command id.
#include "state.h"

namespace host::detail {

// Menus are found by handle, and each keeps its greyed, checked and text changes by command id
// beside a resource that is only read here. The three setters share one path: find the menu
// holding the id, compare the old state with the new, store it, and tell the backend only if it
// changed and the menu belongs to a window.
const MENURES *MenuRes(HMENU h) {
  auto it = TheLayer().menus.find(h);
  return it == TheLayer().menus.end() ? nullptr : it->second.res;
}

}  // namespace host::detail

using namespace host::detail;

HMENU GetMenu(HWND hWnd) {
  Window *w = WindowOf(hWnd);
  return w ? w->menu : 0;
}

namespace {

// The menu that has an item with this command id (separators have none).
Menu *MenuWithItem(HMENU hMenu, UINT id) {
  auto it = TheLayer().menus.find(hMenu);
  if (it == TheLayer().menus.end() || it->second.res == nullptr) return nullptr;
  const MENURES *res = it->second.res;
  for (UINT p = 0; p < res->count; ++p)
    for (UINT i = 0; i < res->popups[p].count; ++i)
      if (res->popups[p].items[i].text != nullptr && res->popups[p].items[i].id == id)
        return &it->second;
  return nullptr;
}

}  // namespace

DWORD EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  Menu *m = MenuWithItem(hMenu, uIDEnableItem);
  // All bits set means no such item, which a caller can tell from either previous state returned
  // below.
  if (m == nullptr) return static_cast<DWORD>(-1);
  // Indexing adds a missing entry as false, so an id without one counts as enabled.
  bool was = m->grayed[uIDEnableItem];
  bool now = (uEnable & MF_GRAYED) != 0;
  m->grayed[uIDEnableItem] = now;
  if (was != now && m->hwnd != 0) TheBackend().MenuEnableChanged(m->hwnd, uIDEnableItem, !now);
  return was ? MF_GRAYED : MF_ENABLED;
}

BOOL ModifyMenu(HMENU hMenu, UINT uPosition, UINT uFlags, UINT uIDNewItem, LPCSTR lpNewItem) {
  // Only a change of text is accepted: the position must be a command id, and the item has to keep
  // it.
  if (uFlags != (MF_BYCOMMAND | MF_STRING) || uPosition != uIDNewItem) return FALSE;
  Menu *m = MenuWithItem(hMenu, uPosition);
  if (m == nullptr) return FALSE;
  std::string text = lpNewItem ? lpNewItem : "";
  auto old = m->texts.find(uPosition);
  // The comparison is with the stored texts, not the resource, so an id without an entry is stored
  // and reported even if its wording stays the same.
  if (old != m->texts.end() && old->second == text) return TRUE;
  m->texts[uPosition] = text;
  if (m->hwnd != 0) TheBackend().MenuTextChanged(m->hwnd, uPosition, text);
  return TRUE;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  Menu *found = MenuWithItem(hMenu, uIDCheckItem);
  if (found == nullptr) return static_cast<DWORD>(-1);
  Menu &m = *found;
  bool was = m.checks[uIDCheckItem];
  bool now = (uCheck & MF_CHECKED) != 0;
  m.checks[uIDCheckItem] = now;
  if (was != now && m.hwnd != 0) TheBackend().MenuCheckChanged(m.hwnd, uIDCheckItem, now);
  return was ? MF_CHECKED : MF_UNCHECKED;
}
