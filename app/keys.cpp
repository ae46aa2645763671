// SPDX-License-Identifier: MIT
// The keys of the menus: each key's command, which comes to the window as
// the menu's WM_COMMAND would. Ctrl+O opens, Ctrl+W and Ctrl+Q close; F11
// goes fullscreen and back, and Esc leaves it.
#include "app/kavrel.h"

typedef struct tagKEYENTRY {
  WPARAM key;
  int16_t bCtrl;  // the command needs Ctrl held, or Ctrl not held
  WORD id;
} KEYENTRY;

static const KEYENTRY keys[] = {
    {'O', 1, IDM_OPEN},          {'W', 1, IDM_CLOSE},          {'Q', 1, IDM_CLOSE},
    {VK_SPACE, 0, IDM_PAUSE},    {VK_RIGHT, 0, IDM_NEXTFRAME}, {VK_LEFT, 0, IDM_PREVFRAME},
    {VK_HOME, 0, IDM_FIRSTFRAME}, {VK_END, 0, IDM_LASTFRAME},  {VK_OEM_4, 0, IDM_SLOWER},
    {VK_OEM_6, 0, IDM_FASTER},   {VK_NEXT, 0, IDM_NEXTFILE},   {VK_PRIOR, 0, IDM_PREVFILE},
    {'M', 0, IDM_SOUND},
};

// F11 and Esc do their work with Ctrl held or not.
WORD KeyCommand(HWND hWnd, WPARAM key) {
  if (key == VK_F11 || (key == VK_ESCAPE && IsWindowFullScreen(hWnd))) return IDM_FULLSCREEN;
  int16_t ctrl = GetKeyState(VK_CONTROL) < 0;
  for (const KEYENTRY &k : keys)
    if (k.key == key && k.bCtrl == ctrl) return k.id;
  return 0;
}
