// SPDX-License-Identifier: MIT
// The layer's internal state: classes, windows, the queue, timers, menus and
// the modal requests. Shared by the files of host/user and host/shell; GDI
// sees windows through host/user/client.h only.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/api/resource.h"
#include "host/api/user.h"
#include "host/user/client.h"
#include "host/backends/backend.h"
#include "host/base/handles.h"
#include "host/gdi/drawn_rows.h"
#include "host/user/pixels.h"

namespace host::detail {

struct Timer {
  UINT id;
  UINT elapse;
  TIMERPROC proc;
  Millis due;
  bool exact = false;  // due every elapse ms, not rounded up to the tick
};

struct Window {
  HWND hwnd = 0;
  HWND owner = 0;
  WNDPROC proc = nullptr;
  DLGPROC dlgProc = nullptr;  // set for a dialog
  HBRUSH background = 0;
  HMENU menu = 0;
  DWORD style = 0;
  std::string title;
  int16_t x = 0, y = 0;
  int16_t outerWidth = 0, outerHeight = 0;
  int16_t clientWidth = 0, clientHeight = 0;
  bool visible = false, minimized = false, enabled = true, sizeSent = false;
  bool fullScreen = false;
  RECT normal = {0, 0, 0, 0};  // outer place and size to go back to from full screen
  PixelBuffer pixels;  // clientWidth * clientHeight
  DrawnRows drawn;  // what StretchDIBits drew into pixels; forgotten by other writers
  std::vector<ClientText> texts;  // the lines DrawText drew into pixels, still whole
  bool textsChanged = false;      // texts not yet pushed
  bool hasUpdate = false;
  RECT update = {0, 0, 0, 0};
  std::vector<RECT> dirtyParts;  // pixels changed since last pushed, in at most kDirtyParts
  std::vector<Timer> timers;
  bool acceptsFiles = false;  // DragAcceptFiles
  bool dialogEnded = false;
  int16_t dialogResult = 0;
};

struct Menu {
  const MENURES *res = nullptr;
  HWND hwnd = 0;
  std::map<UINT, bool> checks;
  std::map<UINT, bool> grayed;
  std::map<UINT, std::string> texts;  // set by ModifyMenu
};

struct WndClassRec {
  std::string name;
  WNDCLASS wc;
  std::string menuName;  // empty with menuId 0: no menu
  WORD menuId = 0;
};

struct Layer {
  std::unique_ptr<Backend> backend;
  const RESMODULE *resources = nullptr;
  std::vector<WndClassRec> classes;
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> order;  // creation order of the live windows
  HandlePool hwnds{0x100, 0xFFFF};  // windows and dialog boxes
  std::deque<MSG> posted;
  bool quit = false;
  int16_t quitCode = 0;
  bool terminating = false;
  HWND active = 0;
  UINT keyModifiers = 0;  // Event::kCtrl / kShift of the last key pressed
  std::map<HMENU, Menu> menus;
  HandlePool hmenus{0x10, 0xFFFF};
  unsigned tickMs = 55;
  HandlePool requests{1, 0xFFFF};  // ids of the modal UI open
  std::map<int, Event> completed;  // modal completions not yet taken
  std::map<HANDLE, std::vector<std::string>> drops;  // HDROPs until DragFinish
  HandlePool hdrops{1, 0xFFFF};
  bool soundOpen = false;  // the backend has a sound stream open
};

// The layer's one state, made on first use with an idle backend.
Layer &TheLayer();
// The window or dialog behind hwnd; nullptr for none.
Window *WindowOf(HWND hwnd);
// The installed backend.
Backend &TheBackend();

// Enters w, its handle taken, in the window list, last in creation order.
void AddWindow(std::unique_ptr<Window> w);
// Takes hwnd out of the window list with the messages posted to it, and
// frees the handle.
void RemoveWindow(HWND hwnd);
// Calls the window (or dialog) procedure; 0 for a window that is gone.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Pushes the changed pixels of one window, or of every window, to the
// backend; with handOver, also when none changed (a new buffer).
void PushPixels(Window *w, bool handOver = false);
void FlushPixels();
// Adds r to the pixels to push; they are pushed in at most kDirtyParts
// rectangles, so that an area with gaps is not pushed whole.
constexpr size_t kDirtyParts = 8;
void AddDirty(Window *w, const RECT &r);
void ClearDirty(Window *w);
// The lines of text in the client pixels (host/user/texts.cpp): those that r
// overlaps or that are not wholly inside kept go; a line drawn replaces those
// it overlaps; the lines are pushed to the backend when they changed.
void WrittenOver(Window *w, const RECT &r);
void KeepTexts(Window *w, const RECT &kept);
void AddText(Window *w, ClientText text);
void PushTexts(Window *w);
// Union into the update area, clipped to the client area.
void Invalidate(Window *w, const RECT *r);
// Changes the client size: buffer, newly exposed strips invalid, backend
// told, WM_SIZE sent when it changed (or, with force, when the window has
// had none yet).
void SetClientSize(HWND hwnd, int16_t cw, int16_t ch, WPARAM sizeType, bool force);
void NonClient(DWORD style, bool menu, int16_t *frame, int16_t *top);
// The frame and top of a window as it is shown: none while full-screen.
void NonClientOf(const Window *w, int16_t *frame, int16_t *top);
void ClientFromOuter(Window *w);
void SetActive(HWND hwnd, WPARAM state);
void Minimize(HWND hwnd);
void Restore(HWND hwnd);
// The classic system colours, by COLOR_* index (white past the last).
uint32_t SysColor(int index);

// Gets the next message; with stop, returns false as soon as stop() holds.
// Returns false also for WM_QUIT (msg filled).
enum class Next { kMessage, kQuit, kStopped };
Next NextMessage(MSG *msg, const std::function<bool()> &stop);
// Runs the message loop until stop() holds or the quit message arrives.
void ModalLoop(const std::function<bool()> &stop);
// Owner disabled and deactivated (activation to newActive), and back.
void ModalBegin(HWND owner, HWND newActive);
void ModalEnd(HWND owner);
// A request id for modal UI, and its end: after the backend's CloseModal,
// the id may be handed out again.
int BeginRequest();
void EndRequest(int request);
// Blocks in ModalLoop until the completion event of request; false when the
// run quits or terminates first.
bool AwaitCompletion(int request, Event *ev);

// Resources by name (case-insensitive through the name table) or by ordinal.
const void *FindResourceData(WORD type, LPCSTR name);
const ICONRES *IconFromHandle(HICON h);
const MENURES *MenuRes(HMENU h);

// Counts for measurements (counter.cpp): printed at the end of a run.
void CountTimerMessage();
void CountSizeChange(int16_t cw, int16_t ch);
void ReportCounts();
void ResetResources();

}  // namespace host::detail
