// SPDX-License-Identifier: MIT
// The message queue: posted and sent messages, WM_PAINT and WM_TIMER made
// by GetMessage when nothing else waits, the backend's input events, and the
// default window procedure.
#include <algorithm>

#include "host/testing.h"
#include "state.h"

namespace host::detail {

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window *w = WindowOf(hwnd);
  if (w == nullptr) return 0;
  TheBackend().MessageSeen(hwnd, msg, wParam, lParam);
  if (w->dlgProc != nullptr) return w->dlgProc(hwnd, msg, wParam, lParam);
  return w->proc(hwnd, msg, wParam, lParam);
}

namespace {

// The elapse rounded up to whole ticks, one at least. A tick of 0 means no
// wait at all: the timer is due again at once.
Millis Period(UINT elapse) {
  unsigned tick = TheLayer().tickMs;
  if (tick == 0) return 0;
  Millis n = (Millis(elapse) + tick - 1) / tick;
  return std::max<Millis>(n, 1) * tick;
}

// The timer due first (ties: in the order of the windows and timers).
Timer *NextTimer(HWND *owner) {
  Layer &l = TheLayer();
  Timer *best = nullptr;
  for (HWND h : l.order)
    for (Timer &t : WindowOf(h)->timers)
      if (best == nullptr || t.due < best->due) best = &t, *owner = h;
  return best;
}

// A user action on hwnd: ignored while the window is disabled by modal UI.
Window *InputTarget(HWND hwnd) {
  Window *w = WindowOf(hwnd);
  return (w != nullptr && w->enabled) ? w : nullptr;
}

// The window's new client size, from the backend's frame.
void Resized(const Event &ev) {
  Window *w = InputTarget(ev.hwnd);
  if (w == nullptr || w->minimized) return;
  int16_t frame, top;
  NonClientOf(w, &frame, &top);
  int16_t cw = std::max<int16_t>(ev.width, 0), ch = std::max<int16_t>(ev.height, 0);
  w->outerWidth = static_cast<int16_t>(cw + 2 * frame);
  w->outerHeight = static_cast<int16_t>(ch + top + frame);
  SetClientSize(ev.hwnd, cw, ch, SIZE_RESTORED, false);
}

// A window activated by the user; one that modal UI disabled hands it to its
// modal dialog.
void Activated(const Event &ev) {
  HWND target = ev.hwnd;
  if (Window *w = WindowOf(target); w && !w->enabled) {
    target = 0;
    for (HWND h : TheLayer().order)
      if (WindowOf(h)->owner == ev.hwnd && WindowOf(h)->dlgProc) target = h;
  }
  if (WindowOf(target)) SetActive(target, ev.id ? WA_CLICKACTIVE : WA_ACTIVE);
}

// Keys go to the active window only; an iconic one has no keyboard. Input
// waits until the queue is empty, so this message is handled before the next
// key's modifiers replace these.
void KeyDown(const Event &ev) {
  Layer &l = TheLayer();
  Window *w = InputTarget(ev.hwnd);
  if (w == nullptr || ev.hwnd != l.active || w->minimized) return;
  l.keyModifiers = ev.modifiers;
  PostMessage(ev.hwnd, WM_KEYDOWN, static_cast<WPARAM>(ev.id), 1);  // repeat count 1
}

// A button, Esc or Close in a dialog: its WM_COMMAND. Esc and Close on the
// system menu both mean Cancel.
void DialogCommand(const Event &ev) {
  if (!WindowOf(ev.hwnd) || !WindowOf(ev.hwnd)->dlgProc) return;
  UINT id = ev.kind == Event::kDialogCommand ? ev.id : IDCANCEL;
  PostMessage(ev.hwnd, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// Files dropped on a window that accepts them: an HDROP until DragFinish.
void FilesDropped(const Event &ev) {
  Layer &l = TheLayer();
  Window *w = InputTarget(ev.hwnd);
  if (w == nullptr || !w->acceptsFiles || ev.paths.empty()) return;
  HANDLE drop = l.hdrops.Take();
  if (drop == 0) return;
  l.drops[drop] = ev.paths;
  PostMessage(ev.hwnd, WM_DROPFILES, drop, 0);
}

void HandleEvent(const Event &ev) {
  Layer &l = TheLayer();
  switch (ev.kind) {
    case Event::kMenuEntered:
      if (Window *w = InputTarget(ev.hwnd); w && w->menu) CallProc(ev.hwnd, WM_INITMENU, w->menu, 0);
      break;
    case Event::kMenuCommand:
      if (InputTarget(ev.hwnd)) PostMessage(ev.hwnd, WM_COMMAND, static_cast<WPARAM>(ev.id), 0);
      break;
    case Event::kCloseRequested:
      if (InputTarget(ev.hwnd)) PostMessage(ev.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case Event::kMinimize:
      if (InputTarget(ev.hwnd)) PostMessage(ev.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    case Event::kRestore:
      if (InputTarget(ev.hwnd)) PostMessage(ev.hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      break;
    case Event::kResized: Resized(ev); break;
    case Event::kDeactivated: SetActive(0, WA_INACTIVE); break;
    case Event::kActivated: Activated(ev); break;
    case Event::kKeyDown: KeyDown(ev); break;
    case Event::kMoved:  // where the window now is; full screen, the place to go back to stays
      if (Window *w = WindowOf(ev.hwnd); w && !w->fullScreen && !w->minimized)
        w->x = ev.x, w->y = ev.y;
      break;
    case Event::kDoubleClick:
      if (InputTarget(ev.hwnd)) PostMessage(ev.hwnd, WM_LBUTTONDBLCLK, 0, MAKELONG(ev.x, ev.y));
      break;
    case Event::kExpose:
      if (Window *w = WindowOf(ev.hwnd)) AddDirty(w, ev.rect);
      break;
    case Event::kDialogCommand:
    case Event::kDialogEscape:
    case Event::kDialogClose: DialogCommand(ev); break;
    case Event::kMessageBoxClosed:
    case Event::kFileChosen:
    case Event::kFileCancelled:
      // A late answer to modal UI that has gone is dropped: its id may
      // already belong to the next one.
      if (l.requests.InUse(static_cast<unsigned>(ev.request))) l.completed[ev.request] = ev;
      break;
    case Event::kTerminate: l.terminating = true; break;
    case Event::kFilesDropped: FilesDropped(ev); break;
  }
}

}  // namespace

Next NextMessage(MSG *msg, const std::function<bool()> &stop) {
  Layer &l = TheLayer();
  for (;;) {
    if (stop && stop()) return Next::kStopped;
    *msg = MSG{};
    msg->time = static_cast<DWORD>(TheBackend().Now());
    if (l.terminating) {
      msg->message = WM_QUIT;
      return Next::kQuit;
    }
    if (!l.posted.empty()) {
      *msg = l.posted.front();
      l.posted.pop_front();
      return Next::kMessage;
    }
    if (l.quit) {
      msg->message = WM_QUIT;
      msg->wParam = static_cast<WPARAM>(l.quitCode);
      return Next::kQuit;
    }
    for (HWND h : l.order) {
      Window *w = WindowOf(h);
      if (w->hasUpdate && w->visible && !w->minimized) {
        msg->hwnd = h;
        msg->message = WM_PAINT;
        return Next::kMessage;
      }
    }
    FlushPixels();
    HWND owner = 0;
    Timer *t = NextTimer(&owner);
    Event ev;
    if (TheBackend().WaitEvent(t ? t->due : kNoDeadline, &ev)) {
      HandleEvent(ev);
      continue;
    }
    t = NextTimer(&owner);
    Millis now = TheBackend().Now();
    if (t != nullptr && t->due <= now) {
      // One message however late: the next one is a full period away. An
      // exact timer keeps its phase unless it has fallen a period behind.
      if (t->exact) t->due = t->due + t->elapse > now ? t->due + t->elapse : now + t->elapse;
      else t->due = now + Period(t->elapse);
      msg->hwnd = owner;
      msg->message = WM_TIMER;
      CountTimerMessage();
      msg->wParam = static_cast<WPARAM>(t->id);
      msg->lParam = static_cast<LPARAM>(reinterpret_cast<uintptr_t>(t->proc));
      msg->time = static_cast<DWORD>(now);
      return Next::kMessage;
    }
  }
}

void ModalLoop(const std::function<bool()> &stop) {
  MSG msg;
  while (NextMessage(&msg, stop) == Next::kMessage) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace host::detail

using namespace host::detail;

BOOL GetMessage(MSG *lpMsg, HWND, UINT, UINT) {
  MSG m;
  Next n = NextMessage(&m, nullptr);
  if (lpMsg != nullptr) *lpMsg = m;
  return n == Next::kMessage ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG *) { return FALSE; }

LRESULT DispatchMessage(const MSG *m) {
  if (m == nullptr) return 0;
  if (m->message == WM_TIMER && m->lParam != 0) {
    Window *w = WindowOf(m->hwnd);
    if (w == nullptr) return 0;
    TheBackend().MessageSeen(m->hwnd, m->message, m->wParam, m->lParam);
    reinterpret_cast<TIMERPROC>(static_cast<uintptr_t>(m->lParam))(m->hwnd, WM_TIMER, m->wParam,
                                                                   m->time);
    return 0;
  }
  return CallProc(m->hwnd, m->message, m->wParam, m->lParam);
}

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd != 0 && WindowOf(hWnd) == nullptr) return FALSE;
  MSG m{hWnd, msg, wParam, lParam, static_cast<DWORD>(TheBackend().Now()), {0, 0}};
  TheLayer().posted.push_back(m);
  return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallProc(hWnd, msg, wParam, lParam);
}

void PostQuitMessage(int16_t nExitCode) {
  TheLayer().quit = true;
  TheLayer().quitCode = nExitCode;
}

LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
  Window *w = WindowOf(hWnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hWnd, &ps);
      w = WindowOf(hWnd);
      if (w && w->background != 0) {
        uint32_t c = SysColor(w->background - 1);
        const RECT &r = ps.rcPaint;
        for (int y = r.top; y < r.bottom; ++y)
          std::fill_n(&w->pixels[size_t(y) * w->clientWidth + r.left], r.right - r.left, c);
        w->drawn.Forget();
        WrittenOver(w, r);
        AddDirty(w, r);
      }
      EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: Minimize(hWnd); break;
        case SC_RESTORE: Restore(hWnd); break;
        case SC_CLOSE: SendMessage(hWnd, WM_CLOSE, 0, 0); break;
      }
      return 0;
    default:
      return 0;
  }
}

static UINT StartTimer(HWND hWnd, UINT nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc, bool exact) {
  Window *w = WindowOf(hWnd);
  if (w == nullptr) return 0;
  if (exact) uElapse = std::max<UINT>(uElapse, 1);
  host::Millis due = TheBackend().Now() + (exact ? uElapse : Period(uElapse));
  Timer timer{nIDEvent, uElapse, lpTimerFunc, due, exact};
  auto it = std::find_if(w->timers.begin(), w->timers.end(),
                         [nIDEvent](const Timer &t) { return t.id == nIDEvent; });
  if (it != w->timers.end()) *it = timer;
  else w->timers.push_back(timer);
  return nIDEvent ? nIDEvent : 1;
}

UINT SetTimer(HWND hWnd, UINT nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  return StartTimer(hWnd, nIDEvent, uElapse, lpTimerFunc, false);
}

UINT SetTimerExact(HWND hWnd, UINT nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  return StartTimer(hWnd, nIDEvent, uElapse, lpTimerFunc, true);
}

BOOL KillTimer(HWND hWnd, UINT uIDEvent) {
  Window *w = WindowOf(hWnd);
  if (w == nullptr) return FALSE;
  return std::erase_if(w->timers, [uIDEvent](const Timer &t) { return t.id == uIDEvent; }) ? TRUE
                                                                                          : FALSE;
}

namespace host {

std::vector<LiveTimer> LiveTimers() {
  std::vector<LiveTimer> v;
  for (HWND h : TheLayer().order)
    for (const Timer &t : WindowOf(h)->timers) v.push_back(LiveTimer{h, t.id, t.elapse});
  return v;
}

}  // namespace host

int16_t GetKeyState(int16_t nVirtKey) {
  UINT held = nVirtKey == VK_CONTROL ? host::Event::kCtrl : nVirtKey == VK_SHIFT ? host::Event::kShift : 0;
  return (TheLayer().keyModifiers & held) ? static_cast<int16_t>(0x8000) : 0;
}
