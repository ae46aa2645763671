// SPDX-License-Identifier: MIT
// Window classes and windows: creation, showing, destruction, titles,
// geometry (frame, caption and menu-bar metrics), minimize and restore.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "host/testing.h"
#include "state.h"

namespace host::detail {

void AddWindow(std::unique_ptr<Window> w) {
  Layer &l = TheLayer();
  // Read before w is moved from on the next line.
  HWND hwnd = w->hwnd;
  l.windows[hwnd] = std::move(w);
  l.order.push_back(hwnd);
}

// Expects hwnd to be in the creation order: the iterator found there is erased without a check.
void RemoveWindow(HWND hwnd) {
  Layer &l = TheLayer();
  l.windows.erase(hwnd);
  l.order.erase(std::find(l.order.begin(), l.order.end(), hwnd));
  std::erase_if(l.posted, [hwnd](const MSG &m) { return m.hwnd == hwnd; });
  // Given back last, once no posted message carries the handle, so that a later window with the
  // same number gets none of the old ones.
  l.hwnds.Give(hwnd);
}

// Frame 4, caption 18 and a menu bar of 20 pixels, of which AdjustWindowRect
// counts 19: the 328 x 246 window has a 320 x 200 client area.
constexpr int16_t kFrame = 4, kBorder = 1, kCaption = 18, kMenuBar = 20;

// The top includes the frame: a thick frame with caption and menu gives frame 4 and top 4 + 18 +
// 20 = 42.
void NonClient(DWORD style, bool menu, int16_t *frame, int16_t *top) {
  *frame = (style & (WS_THICKFRAME | WS_DLGFRAME)) ? kFrame : (style & WS_BORDER) ? kBorder : 0;
  *top = *frame;
  // Compared with the whole mask, because a style with only some of the WS_CAPTION bits has no
  // caption.
  if ((style & WS_CAPTION) == WS_CAPTION) *top += kCaption;
  if (menu) *top += kMenuBar;
}

void NonClientOf(const Window *w, int16_t *frame, int16_t *top) {
  if (w->fullScreen) *frame = *top = 0;
  else NonClient(w->style, w->menu != 0, frame, top);
}

// Sets only the size fields, not the pixel buffer. A caller whose window already has a buffer puts
// the old size back and lets SetClientSize or NewPixels make the change. An outer size smaller
// than the frame gives 0, never a negative size.
void ClientFromOuter(Window *w) {
  int16_t frame, top;
  NonClientOf(w, &frame, &top);
  w->clientWidth = static_cast<int16_t>(std::max(0, w->outerWidth - 2 * frame));
  w->clientHeight = static_cast<int16_t>(std::max(0, w->outerHeight - top - frame));
}

// Gives w a client buffer of cw x ch, holding the old pixels where both
// overlap when keep is set, zeros elsewhere. The backend may still read the
// old buffer: it is returned, to be freed once the new one is handed over.
static PixelBuffer NewPixels(Window *w, int16_t cw, int16_t ch, bool keep) {
  PixelBuffer px(size_t(cw) * ch, TheBackend().SharedPixels());
  int16_t keepW = keep ? std::min(cw, w->clientWidth) : 0;  // 0 when either buffer is empty
  // Copied row by row, since the two buffers have different row lengths whenever the width
  // changes.
  for (int y = 0; keepW > 0 && y < std::min(ch, w->clientHeight); ++y)
    std::copy_n(w->pixels.data() + size_t(y) * w->clientWidth, keepW, px.data() + size_t(y) * cw);
  w->pixels.swap(px);
  w->drawn.Forget();
  // Uses the old clientHeight, so it must come before the fields are updated. Without keep the
  // rectangle has no width, and lines of text with any width are dropped.
  KeepTexts(w, RECT{0, 0, keepW, std::min(ch, w->clientHeight)});
  w->clientWidth = cw;
  w->clientHeight = ch;
  return px;
}

// The order matters: new buffer, backend told, pixels pushed, old buffer freed, and WM_SIZE last.
// The window procedure may destroy the window, so w is not touched after that call.
void SetClientSize(HWND hwnd, int16_t cw, int16_t ch, WPARAM sizeType, bool force) {
  Window *w = WindowOf(hwnd);
  if (w == nullptr) return;
  int16_t oldW = w->clientWidth, oldH = w->clientHeight;
  PixelBuffer old;
  if (cw != oldW || ch != oldH) {
    old = NewPixels(w, cw, ch, true);
    if (w->hasUpdate) {  // clip the update area to the new size
      RECT u = w->update;
      // Cleared so that the union in Invalidate starts afresh from the copy u, now clipped to the
      // new size.
      w->hasUpdate = false;
      Invalidate(w, &u);
    }
    // No class style asks for a full redraw: only the newly exposed strips.
    RECT right = {oldW, 0, cw, ch}, bottom = {0, oldH, cw, ch};
    // Growing from 320 x 200 to 400 x 240 exposes 320, 0 to 400, 240 on the right and 0, 200 to
    // 400, 240 at the bottom; the shared corner is simply in both.
    Invalidate(w, &right);
    Invalidate(w, &bottom);
    // Earlier dirty parts refer to the old buffer; the new one has to be pushed whole.
    ClearDirty(w);
    AddDirty(w, RECT{0, 0, cw, ch});
    CountSizeChange(cw, ch);
  }
  // Told even if the client size is the same, since the outer size may have changed alone.
  TheBackend().SizeChanged(hwnd, w->outerWidth, w->outerHeight, cw, ch);
  if (cw != oldW || ch != oldH) {
    PushPixels(w, true);  // the new buffer, before the old one goes
    old = PixelBuffer();
  }
  if (cw != oldW || ch != oldH || (force && !w->sizeSent)) {
    // Set before the call, so that a ShowWindow made from within WM_SIZE does not force another
    // one.
    w->sizeSent = true;
    CallProc(hwnd, WM_SIZE, sizeType, MAKELONG(cw, ch));
  }
}

// The new active window is recorded before either message goes out, so procedures that ask already
// see it. Passing 0 leaves no window active.
void SetActive(HWND hwnd, WPARAM state) {
  Layer &l = TheLayer();
  HWND old = l.active;
  if (old == hwnd) return;
  l.active = hwnd;
  Window *o = WindowOf(old);
  if (o != nullptr) CallProc(old, WM_ACTIVATE, WA_INACTIVE, MAKELONG(hwnd, o->minimized ? 1 : 0));
  Window *n = WindowOf(hwnd);
  // The procedure of the old window may have destroyed this one or activated another; the message
  // is then left out.
  if (n != nullptr && l.active == hwnd)
    CallProc(hwnd, WM_ACTIVATE, state, MAKELONG(old, n->minimized ? 1 : 0));
}

// The client size and buffer are kept while minimized; only the flag tells that they are not
// shown.
void Minimize(HWND hwnd) {
  Window *w = WindowOf(hwnd);
  if (w == nullptr || w->minimized) return;
  w->minimized = true;
  TheBackend().MinimizedChanged(hwnd, true);
  CallProc(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
  // Checked after WM_SIZE, whose handler may already have activated another window.
  if (TheLayer().active == hwnd) SetActive(0, WA_INACTIVE);
}

void Restore(HWND hwnd) {
  Window *w = WindowOf(hwnd);
  if (w == nullptr || !w->minimized) return;
  w->minimized = false;
  TheBackend().MinimizedChanged(hwnd, false);
  Invalidate(w, nullptr);
  // Reports the current client size, which SetWindowPos may have changed during the minimized time
  // without sending WM_SIZE.
  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELONG(w->clientWidth, w->clientHeight));
  SetActive(hwnd, WA_ACTIVE);
}

}  // namespace host::detail

using namespace host::detail;

ATOM RegisterClass(const WNDCLASS *wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) return 0;
  Layer &l = TheLayer();
  // Names are unique regardless of case, so a second registration fails and the lookup in
  // CreateWindow can match one class at most.
  for (const WndClassRec &c : l.classes)
    if (strcasecmp(c.name.c_str(), wc->lpszClassName) == 0) return 0;
  WndClassRec rec;
  rec.name = wc->lpszClassName;
  rec.wc = *wc;
  if (wc->lpszMenuName != nullptr) {
    if (IS_INTRESOURCE(wc->lpszMenuName))
      rec.menuId = LOWORD(reinterpret_cast<uintptr_t>(wc->lpszMenuName));
    else
      rec.menuName = wc->lpszMenuName;
  }
  // The strings belong to the caller and were copied above; the stored record keeps no pointers to
  // them.
  rec.wc.lpszClassName = nullptr;
  rec.wc.lpszMenuName = nullptr;
  l.classes.push_back(rec);
  // Counted after the insertion, so the first class gets 0xC001.
  return static_cast<ATOM>(0xC000 + l.classes.size());
}

HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int16_t x, int16_t y,
                  int16_t nWidth, int16_t nHeight, HWND hWndParent, HMENU hMenu,
                  HINSTANCE, void *) {
  Layer &l = TheLayer();
  if (lpClassName == nullptr) return 0;
  // Points into the class vector, so it is used only before WM_CREATE: a procedure that registers
  // a class may move the elements.
  const WndClassRec *cls = nullptr;
  for (const WndClassRec &c : l.classes)
    if (strcasecmp(c.name.c_str(), lpClassName) == 0) cls = &c;
  if (cls == nullptr) return 0;
  HWND hwnd = l.hwnds.Take();
  if (hwnd == 0) return 0;

  auto w = std::make_unique<Window>();
  w->hwnd = hwnd;
  w->owner = hWndParent;
  w->proc = cls->wc.lpfnWndProc;
  w->background = cls->wc.hbrBackground;
  // Visibility is not taken from the style: the window starts hidden, and ShowWindow at the end
  // shows it after WM_CREATE.
  w->style = dwStyle & ~WS_VISIBLE;
  w->title = lpWindowName ? lpWindowName : "";
  // CW_USEDEFAULT in x decides for y too, and in nWidth for nHeight; the second value of the pair
  // is then ignored.
  w->x = x == CW_USEDEFAULT ? 40 : x;
  w->y = x == CW_USEDEFAULT ? 40 : y;
  w->outerWidth = nWidth == CW_USEDEFAULT ? 400 : std::max<int16_t>(nWidth, 0);
  w->outerHeight = nWidth == CW_USEDEFAULT ? 300 : std::max<int16_t>(nHeight, 0);
  const MENURES *menuRes = nullptr;
  // A menu passed in takes precedence over the one of the class.
  if (hMenu != 0) {
    w->menu = hMenu;
  } else if (!cls->menuName.empty() || cls->menuId != 0) {
    LPCSTR name = cls->menuName.empty() ? MAKEINTRESOURCE(cls->menuId) : cls->menuName.c_str();
    menuRes = static_cast<const MENURES *>(FindResourceData(RT_MENU, name));
    if (menuRes != nullptr) {
      w->menu = l.hmenus.Take();
      if (w->menu != 0) l.menus[w->menu].res = menuRes;
    }
  }
  if (w->menu != 0 && l.menus.count(w->menu)) {
    // Ties the menu to this window; DestroyWindow frees a menu only when this field names the
    // window being destroyed.
    l.menus[w->menu].hwnd = hwnd;
    menuRes = l.menus[w->menu].res;
  }
  // Needs style and menu settled, as both decide the height taken from the client area.
  ClientFromOuter(w.get());
  w->pixels = PixelBuffer(size_t(w->clientWidth) * w->clientHeight, TheBackend().SharedPixels());
  // Filled while w is still held here, before AddWindow takes it over.
  host::WindowInfo info{hwnd,          w->owner,         w->style,          w->title,
                  IconFromHandle(cls->wc.hIcon), menuRes, w->outerWidth, w->outerHeight,
                  w->clientWidth, w->clientHeight, w->x, w->y};
  AddWindow(std::move(w));
  TheBackend().WindowCreated(info);
  // The window is already listed and known to the backend, so the procedure can use its handle. A
  // result of -1 cancels the creation.
  if (CallProc(hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  // The procedure may have destroyed the window without returning -1.
  if (!IsWindow(hwnd)) return 0;
  if (dwStyle & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNORMAL);
  return hwnd;
}

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL ShowWindow(HWND hWnd, int16_t nCmdShow) {
  Window *w = WindowOf(hWnd);
  if (w == nullptr) return FALSE;
  BOOL was = w->visible;
  if (nCmdShow == SW_HIDE) {
    if (was) w->visible = false, TheBackend().WindowShown(hWnd, false);
    if (TheLayer().active == hWnd) SetActive(0, WA_INACTIVE);
    return was;
  }
  if (!was) {
    w->visible = true;
    TheBackend().WindowShown(hWnd, true);
    Invalidate(w, nullptr);
    // The size is unchanged here; force makes the first showing send the WM_SIZE that the window
    // has not had yet.
    if (!w->sizeSent) SetClientSize(hWnd, w->clientWidth, w->clientHeight, SIZE_RESTORED, true);
  }
  if (nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_MINIMIZE) {
    Minimize(hWnd);
  } else if (WindowOf(hWnd) != nullptr) {
    // Looked up anew each time, since the messages sent above may have destroyed the window. A
    // minimized window is restored only by SW_RESTORE; other commands just activate it.
    if (WindowOf(hWnd)->minimized && nCmdShow == SW_RESTORE) Restore(hWnd);
    if (WindowOf(hWnd) && WindowOf(hWnd)->enabled) SetActive(hWnd, WA_ACTIVE);
  }
  return was;
}

void UpdateWindow(HWND hWnd) {
  Window *w = WindowOf(hWnd);
  // Calls the procedure directly, without going through the message queue.
  if (w != nullptr && w->visible && w->hasUpdate) CallProc(hWnd, WM_PAINT, 0, 0);
}

BOOL DestroyWindow(HWND hWnd) {
  Layer &l = TheLayer();
  if (WindowOf(hWnd) == nullptr) return FALSE;
  // Owned windows go first.
  std::vector<HWND> owned;
  // Collected first, because each nested DestroyWindow removes entries from the order being
  // walked.
  for (HWND h : l.order)
    if (WindowOf(h)->owner == hWnd) owned.push_back(h);
  for (HWND h : owned) DestroyWindow(h);
  // Done while the window still exists, so that it receives its WA_INACTIVE message.
  if (l.active == hWnd) SetActive(0, WA_INACTIVE);
  CallProc(hWnd, WM_DESTROY, 0, 0);
  if (WindowOf(hWnd) == nullptr) return TRUE;  // destroyed meanwhile
  FlushPixels();
  HMENU menu = WindowOf(hWnd)->menu;
  if (menu != 0 && l.menus.count(menu) && l.menus[menu].hwnd == hWnd) {
    l.menus.erase(menu);
    l.hmenus.Give(menu);
  }
  TheBackend().WindowDestroyed(hWnd);  // before its client buffer goes
  RemoveWindow(hWnd);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) { return WindowOf(hWnd) != nullptr; }

void SetWindowText(HWND hWnd, LPCSTR lpString) {
  Window *w = WindowOf(hWnd);
  if (w == nullptr) return;
  w->title = lpString ? lpString : "";
  TheBackend().TitleChanged(hWnd, w->title);
}

int16_t GetWindowText(HWND hWnd, LPSTR lpString, int16_t nMaxCount) {
  Window *w = WindowOf(hWnd);
  if (w == nullptr || lpString == nullptr || nMaxCount <= 0) return 0;
  // Leaves room for the terminator: with nMaxCount 5, "Window" is stored as "Wind" and 4 is
  // returned.
  size_t n = std::min(w->title.size(), size_t(nMaxCount - 1));
  std::memcpy(lpString, w->title.data(), n);
  lpString[n] = '\0';
  return static_cast<int16_t>(n);
}

void GetClientRect(HWND hWnd, RECT *lpRect) {
  if (lpRect == nullptr) return;
  *lpRect = RECT{0, 0, 0, 0};
  Window *w = WindowOf(hWnd);
  // A minimized window reports an empty area, though its client size is still stored.
  if (w != nullptr && !w->minimized) lpRect->right = w->clientWidth, lpRect->bottom = w->clientHeight;
}

void AdjustWindowRect(RECT *lpRect, DWORD dwStyle, BOOL bMenu) {
  if (lpRect == nullptr) return;
  int16_t frame, top;
  // The menu is left out here and added below with its own height. A 320 x 200 client at 0, 0 with
  // thick frame, caption and menu becomes -4, -41, 324, 204.
  NonClient(dwStyle, false, &frame, &top);
  if (bMenu) top += kMenuBar - 1;
  lpRect->left -= frame;
  lpRect->right += frame;
  lpRect->top -= top;
  lpRect->bottom += frame;
}

BOOL SetWindowPos(HWND hWnd, HWND, int16_t X, int16_t Y, int16_t cx, int16_t cy, UINT uFlags) {
  Window *w = WindowOf(hWnd);
  if (w == nullptr) return FALSE;
  if (w->fullScreen) {  // the place and size to go back to
    RECT &n = w->normal;
    // Moving keeps the stored size, and a resize then starts from the new corner: 40, 40, 440, 340
    // moved to 100, 50 with size 200 x 100 ends as 100, 50, 300, 150.
    if (!(uFlags & SWP_NOMOVE)) n = RECT{X, Y, int16_t(X + n.right - n.left), int16_t(Y + n.bottom - n.top)};
    if (!(uFlags & SWP_NOSIZE))
      n.right = int16_t(n.left + std::max<int16_t>(cx, 0)), n.bottom = int16_t(n.top + std::max<int16_t>(cy, 0));
    return TRUE;
  }
  if (!(uFlags & SWP_NOMOVE)) {
    w->x = X, w->y = Y;
    TheBackend().WindowMoved(hWnd, X, Y);
  }
  if (uFlags & SWP_NOSIZE) return TRUE;
  w->outerWidth = std::max<int16_t>(cx, 0);
  w->outerHeight = std::max<int16_t>(cy, 0);
  int16_t oldW = w->clientWidth, oldH = w->clientHeight;
  ClientFromOuter(w);
  int16_t cw = w->clientWidth, ch = w->clientHeight;
  // Put back because the buffer still has the old size, which NewPixels and SetClientSize read.
  w->clientWidth = oldW, w->clientHeight = oldH;
  if (w->minimized) {  // takes effect on restore
    // Nothing is copied over, and no WM_SIZE is sent: Restore invalidates the window and reports
    // the new size.
    PixelBuffer old = NewPixels(w, cw, ch, false);
    w->hasUpdate = false;
    ClearDirty(w);
    TheBackend().SizeChanged(hWnd, w->outerWidth, w->outerHeight, cw, ch);
    AddDirty(w, RECT{0, 0, cw, ch});
    PushPixels(w, true);  // the new buffer, before the old one goes
    return TRUE;
  }
  SetClientSize(hWnd, cw, ch, SIZE_RESTORED, false);
  return TRUE;
}

namespace host {

HWND ActiveWindow() { return TheLayer().active; }

// A handle without a window counts as not enabled.
BOOL IsWindowEnabled(HWND hwnd) {
  Window *w = WindowOf(hwnd);
  return w != nullptr && w->enabled;
}

}  // namespace host
