// SPDX-License-Identifier: MIT
// Handles in a long session: every kind of object is created and freed more
// often than 16-bit handles can number, and each creation still succeeds.
#include <gtest/gtest.h>

#include <functional>

#include "fake_backend.h"
#include "host/base/handles.h"
#include "host/base/kernel.h"
#include "host/testing.h"
#include "test_resources.h"

namespace {

// More rounds than there are 16-bit handles.
constexpr int kRounds = 0x10000 + 100;

HPALETTE NewPalette() {
  LOGPALETTE lp = {0x300, 1, {{1, 2, 3, 0}}};
  return CreatePalette(&lp);
}

HWND NewWindow(LPCSTR menu) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = host::kInstance;
  wc.lpszMenuName = menu;
  wc.lpszClassName = "small";
  RegisterClass(&wc);
  return CreateWindow("small", "", WS_OVERLAPPEDWINDOW, 0, 0, 12, 50, 0, 0, host::kInstance, nullptr);
}

BOOL EndAtOnce(HWND d, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) EndDialog(d, 5);
  return m == WM_INITDIALOG;
}

BOOL EndOnCommand(HWND d, UINT m, WPARAM, LPARAM) {
  if (m == WM_COMMAND) EndDialog(d, 6);
  return m == WM_COMMAND;
}

// Answers every modal request at once: the OK button of a dialog, the
// message box's OK, the file dialog's Cancel.
void AnswerModals(FakeBackend *f) {
  f->onModal = [f](int request, HWND dialog) {
    host::Event e = Ev(dialog ? host::Event::kDialogCommand : host::Event::kMessageBoxClosed, dialog, IDOK);
    e.request = request;
    f->events.push_back(e);
  };
}

TEST(Handles, EveryKindIsReusedAfterItIsFreedSoNoneRunsOut) {
  struct Kind {
    const char *name;
    // Makes one object and frees it again; returns its handle (0: failed).
    std::function<unsigned()> round;
  };
  HWND owner = 0;
  const Kind kinds[] = {
      {"palette", [] {
         HPALETTE p = NewPalette();
         DeleteObject(p);
         return unsigned(p);
       }},
      {"window", [] {
         HWND h = NewWindow(nullptr);
         DestroyWindow(h);
         return unsigned(h);
       }},
      {"menu", [] {
         HWND h = NewWindow("TestMenu");
         HMENU m = GetMenu(h);
         bool works = CheckMenuItem(m, 201, MF_CHECKED) == MF_UNCHECKED;
         DestroyWindow(h);
         return works ? unsigned(m) : 0u;
       }},
      {"device context", [&owner] {
         PAINTSTRUCT ps;
         HDC dc = BeginPaint(owner, &ps);
         EndPaint(owner, &ps);
         return unsigned(dc);
       }},
      {"dialog ended at once", [&owner] {
         return DialogBox(host::kInstance, "testbox", owner, EndAtOnce) == 5 ? 1u : 0u;
       }},
      {"dialog answered", [&owner] {
         return DialogBox(host::kInstance, "testbox", owner, EndOnCommand) == 6 ? 1u : 0u;
       }},
      {"message box", [&owner] {
         return MessageBox(owner, "text", "caption", MB_OK) == IDOK ? 1u : 0u;
       }},
      {"global block", [] {
         HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 16);
         GlobalFree(g);
         return unsigned(g);
       }},
  };
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.name);
    FakeBackend *f = InstallFake(&testres::kModule);
    owner = MakeWindow();
    ShowWindow(owner, SW_SHOWNORMAL);
    AnswerModals(f);
    host::LiveObjects before = host::CountLiveObjects();
    int failed = 0;
    for (int i = 0; i < kRounds; ++i) {
      failed += k.round() == 0;
      f->seen.clear();
      f->boxes.clear();
      f->dialogs.clear();
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(host::CountLiveObjects(), before);
  }
}

TEST(Handles, MessageBoxRequestIdsAreReusedAndLateAnswersDropped) {
  FakeBackend *f = InstallFake();
  HWND owner = MakeWindow();
  ShowWindow(owner, SW_SHOWNORMAL);
  std::vector<int> requests;
  f->onModal = [&](int request, HWND) {
    requests.push_back(request);
    host::Event e = Ev(host::Event::kMessageBoxClosed, 0, IDOK);
    e.request = request;
    f->events.push_back(e);
    if (requests.size() == 1) {  // a second answer to the first box comes late
      e.id = IDCANCEL;
      f->events.push_back(e);
    }
  };
  EXPECT_EQ(MessageBox(owner, "a", "c", MB_OK), IDOK);
  SetTimer(owner, 1, 1, nullptr);  // the late answer arrives while the loop waits
  MSG m;
  while (GetMessage(&m, 0, 0, 0) && m.message != WM_TIMER) DispatchMessage(&m);
  EXPECT_EQ(MessageBox(owner, "b", "c", MB_OK), IDOK) << "the late answer closed the next box";
  EXPECT_EQ(requests, (std::vector<int>{1, 1}));
  EXPECT_EQ(host::CountLiveObjects().modals, 0u);
}

TEST(Handles, PoolHandsOutTheLowestFreeHandleNeverZeroAndRefusesWhenFull) {
  host::HandlePool pool(1, 4);
  EXPECT_EQ(pool.Take(), 1);
  EXPECT_EQ(pool.Take(), 2);
  EXPECT_EQ(pool.Take(), 3);
  EXPECT_EQ(pool.Take(), 4);
  EXPECT_EQ(pool.Take(), 0);  // all in use
  pool.Give(3);
  pool.Give(2);
  pool.Give(2);   // twice: ignored
  pool.Give(0);   // never handed out: ignored
  pool.Give(77);
  EXPECT_EQ(pool.Live(), 2u);
  EXPECT_FALSE(pool.InUse(2));
  EXPECT_TRUE(pool.InUse(4));
  EXPECT_EQ(pool.Take(), 2);
  EXPECT_EQ(pool.Take(), 3);
  pool.Give(4);
  pool.Give(3);
  EXPECT_EQ(pool.Live(), 2u);
  EXPECT_EQ(pool.Take(), 3);
  // The top of the range works too.
  host::HandlePool top(0xFFFE, 0xFFFF);
  EXPECT_EQ(top.Take(), 0xFFFE);
  EXPECT_EQ(top.Take(), 0xFFFF);
  EXPECT_EQ(top.Take(), 0);
  top.Give(0xFFFF);
  EXPECT_EQ(top.Take(), 0xFFFF);
}

}  // namespace
