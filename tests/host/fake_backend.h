// SPDX-License-Identifier: MIT
// A backend for tests of the layer: a clock the test sets, events the test
// queues (or that answer modal requests), and a record of the pixels, the
// modal requests and the messages; other notifications are let go.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "host/api/windows.h"
#include "host/backends/quiet_backend.h"
#include "host/program.h"

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class FakeBackend : public host::QuietBackend {
 public:
  host::Millis now = 0;
  std::deque<host::Event> events;
  std::vector<Seen> seen;
  std::map<HWND, host::ClientPixels> pixels;
  std::vector<RECT> pushed;  // the rectangle of every PixelsChanged
  std::vector<host::FileDialogRequest> fileRequests;
  std::vector<host::MessageBoxRequest> boxes;
  std::vector<host::DialogRequest> dialogs;
  // Called when modal UI opens, with its request id: may queue the answer.
  std::function<void(int request, HWND dialog)> onModal;
  // Called on every message seen.
  std::function<void(const Seen &)> onMessage;

  host::Millis Now() override { return now; }
  unsigned TimerTick(unsigned) override { return 55; }
  bool WaitEvent(host::Millis deadline, host::Event *ev) override {
    if (!events.empty()) {
      *ev = events.front();
      events.pop_front();
      return true;
    }
    if (deadline == host::kNoDeadline) {  // nothing will ever happen: end
      ev->kind = host::Event::kTerminate;
      return true;
    }
    if (deadline > now) now = deadline;
    return false;
  }
  void PixelsChanged(HWND h, const RECT &r, const host::ClientPixels &p) override {
    pixels[h] = p;
    pushed.push_back(r);
  }
  void OpenMessageBox(int request, const host::MessageBoxRequest &r) override {
    boxes.push_back(r);
    if (onModal) onModal(request, 0);
  }
  void OpenDialog(int request, const host::DialogRequest &r) override {
    dialogs.push_back(r);
    if (onModal) onModal(request, r.dialog);
  }
  void OpenFileDialog(int request, const host::FileDialogRequest &r) override {
    fileRequests.push_back(r);
    if (onModal) onModal(request, 0);
  }
  void MessageSeen(HWND h, UINT m, WPARAM w, LPARAM l) override {
    seen.push_back({h, m, w, l});
    if (onMessage) onMessage(seen.back());
  }
};

// Installs a fresh FakeBackend with the given resources; returns it (owned
// by the layer until the next reset).
inline FakeBackend *InstallFake(const RESMODULE *resources = nullptr) {
  auto fake = std::make_unique<FakeBackend>();
  FakeBackend *p = fake.get();
  host::ResetLayer(std::move(fake), resources);
  return p;
}

// A window procedure that leaves everything to DefWindowProc.
inline LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Registers a class with PlainProc (or proc) and creates a 328 x 246
// overlapped window with the class menu named menu (nullptr: none).
inline HWND MakeWindow(WNDPROC proc = PlainProc, LPCSTR menu = nullptr) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = host::kInstance;
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszMenuName = menu;
  wc.lpszClassName = "testClass";
  RegisterClass(&wc);
  return CreateWindow("testClass", "Test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 328,
                      246, 0, 0, host::kInstance, nullptr);
}

// Validates the whole client area (the first paint of a shown window).
inline void ValidateAll(HWND h) {
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);
  EndPaint(h, &ps);
}

inline host::Event Ev(host::Event::Kind kind, HWND hwnd = 0, UINT id = 0, int16_t w = 0,
                      int16_t h = 0) {
  host::Event e;
  e.kind = kind;
  e.hwnd = hwnd;
  e.id = id;
  e.width = w;
  e.height = h;
  return e;
}
