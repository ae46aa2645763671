// The keys of the menus: each key's command, which comes to the window as
// the menu's WM_COMMAND would. Ctrl+O opens, Ctrl+W and Ctrl+Q close.
#include "app/kavrel.h"

WORD KeyCommand(WPARAM key) {
  if (GetKeyState(VK_CONTROL) < 0) {
    if (key == 'O') return IDM_OPEN;
    if (key == 'W' || key == 'Q') return IDM_CLOSE;
    return 0;
  }
  switch (key) {
    case VK_SPACE: return IDM_PAUSE;
    case VK_RIGHT: return IDM_NEXTFRAME;
    case VK_LEFT: return IDM_PREVFRAME;
    case VK_HOME: return IDM_FIRSTFRAME;
    case VK_END: return IDM_LASTFRAME;
    case VK_OEM_4: return IDM_SLOWER;
    case VK_OEM_6: return IDM_FASTER;
    case VK_NEXT: return IDM_NEXTFILE;
    case VK_PRIOR: return IDM_PREVFILE;
  }
  return 0;
}
