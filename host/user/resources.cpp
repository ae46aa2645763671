// SPDX-License-Identifier: MIT
// Resources as data: found by ordinal or by name through the name table
// (case-insensitive); icons and cursors.
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "state.h"

namespace host::detail {

namespace {

std::vector<const ICONRES *> icons;  // handle h is icons[h - kIconBase]
constexpr HICON kIconBase = 0x2000;

// Icon groups may be declared under either icon type.
bool TypeMatches(WORD want, WORD have) {
  if (want == RT_GROUP_ICON || want == RT_ICON) return have == RT_GROUP_ICON || have == RT_ICON;
  return want == have;
}

}  // namespace

const void *FindResourceData(WORD type, LPCSTR name) {
  const RESMODULE *m = TheLayer().resources;
  if (m == nullptr || name == nullptr) return nullptr;
  long id = -1;
  if (IS_INTRESOURCE(name)) {
    id = LOWORD(reinterpret_cast<uintptr_t>(name));
  } else if (name[0] == '#') {
    char *end = nullptr;
    id = std::strtol(name + 1, &end, 10);
    if (*end != '\0' || id < 0 || id > 0xFFFF) return nullptr;
  } else {
    for (UINT i = 0; i < m->nameCount && id < 0; ++i) {
      const NAMEENTRYRES &e = m->names[i];
      if (e.name != nullptr && TypeMatches(type, e.type) && strcasecmp(e.name, name) == 0) id = e.id;
    }
  }
  if (id < 0) return nullptr;
  for (UINT i = 0; i < m->count; ++i)
    if (TypeMatches(type, m->resources[i].type) && m->resources[i].id == id)
      return m->resources[i].data;
  return nullptr;
}

const ICONRES *IconFromHandle(HICON h) {
  if (h < kIconBase || size_t(h - kIconBase) >= icons.size()) return nullptr;
  return icons[h - kIconBase];
}

void ResetResources() { icons.clear(); }

}  // namespace host::detail

using namespace host::detail;

HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (hInstance == 0) return IS_INTRESOURCE(lpIconName) ? LOWORD(uintptr_t(lpIconName)) : 0;
  auto *icon = static_cast<const ICONRES *>(FindResourceData(RT_GROUP_ICON, lpIconName));
  if (icon == nullptr) return 0;
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i] == icon) return static_cast<HICON>(kIconBase + i);
  icons.push_back(icon);
  return static_cast<HICON>(kIconBase + icons.size() - 1);
}

// Only the system cursors exist; their handle is their id.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName) {
  if (hInstance != 0 || !IS_INTRESOURCE(lpCursorName)) return 0;
  return LOWORD(reinterpret_cast<uintptr_t>(lpCursorName));
}
