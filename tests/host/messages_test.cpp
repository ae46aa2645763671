// SPDX-License-Identifier: MIT
// The message queue, update areas, geometry and the window's input events.
#include <gtest/gtest.h>

#include "fake_backend.h"
#include "host/testing.h"
#include "test_resources.h"

namespace {

constexpr UINT WM_USER_TEST = 0x0400;

// Messages the window procedure saw, of the given numbers only.
std::vector<Seen> Only(const FakeBackend *f, std::initializer_list<UINT> msgs) {
  std::vector<Seen> v;
  for (const Seen &s : f->seen)
    for (UINT m : msgs)
      if (s.msg == m) v.push_back(s);
  return v;
}

TEST(Messages, PostedThenPaintThenOneTimerHoweverLate) {
  FakeBackend *f = InstallFake();
  HWND h = MakeWindow();
  ShowWindow(h, SW_SHOWNORMAL);
  SetTimer(h, 1, 1, nullptr);
  f->now += 10000;  // the timer is long overdue
  InvalidateRect(h, nullptr, FALSE);
  PostMessage(h, WM_USER_TEST, 0, 0);
  MSG m;
  std::vector<UINT> got;
  std::vector<DWORD> times;
  for (int i = 0; i < 5 && GetMessage(&m, 0, 0, 0); ++i) {
    got.push_back(m.message);
    times.push_back(m.time);
    DispatchMessage(&m);
  }
  ASSERT_EQ(got, (std::vector<UINT>{WM_USER_TEST, WM_PAINT, WM_TIMER, WM_TIMER, WM_TIMER}));
  // One message for all the time that passed; then one a tick apart.
  EXPECT_EQ(times[3] - times[2], 55u);
  EXPECT_EQ(times[4] - times[3], 55u);
  KillTimer(h, 1);
  PostMessage(h, WM_USER_TEST, 0, 0);
  PostQuitMessage(7);
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_USER_TEST));
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 7);
}

TEST(Messages, TimerTickRoundsPeriodUp) {
  FakeBackend *f = InstallFake();
  HWND h = MakeWindow();
  ValidateAll(h);
  SetTimer(h, 3, 100, nullptr);  // two ticks of 55 ms
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  EXPECT_EQ(m.wParam, 3);
  EXPECT_EQ(f->now, 110u);
  EXPECT_EQ(host::LiveTimers().size(), 1u);
}

// An exact timer is due at its own period, not on the tick; a late message
// keeps the phase until it falls a whole period behind. SetTimer with its id
// makes it a tick timer again.
TEST(Messages, ExactTimerKeepsItsPeriodInMilliseconds) {
  FakeBackend *f = InstallFake();
  HWND h = MakeWindow();
  ValidateAll(h);
  SetTimerExact(h, 2, 171, nullptr);
  // busy: how long the program took over the previous message.
  struct Step { host::Millis busy, wantTime; } steps[] = {
      {0, 171}, {200, 371}, {0, 513}, {400, 913}, {0, 1084}};
  MSG m;
  for (const Step &s : steps) {
    f->now += s.busy;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.time, s.wantTime) << "busy for " << s.busy;
  }
  SetTimer(h, 2, 171, nullptr);
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.time, 1084u + 220);  // four ticks of 55 ms
  ASSERT_EQ(host::LiveTimers().size(), 1u);
  SetTimerExact(h, 3, 0, nullptr);  // at least 1 ms
  KillTimer(h, 2);
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.time, 1304u + 1);
}

// A key reaches the window it was pressed in while that is the active
// window, neither minimized nor disabled by modal UI; DefWindowProc ignores it.
TEST(Input, KeysGoToTheActiveWindowOnly) {
  FakeBackend *f = InstallFake();
  HWND h = MakeWindow();
  ShowWindow(h, SW_SHOWNORMAL);
  ValidateAll(h);
  using E = host::Event;
  auto key = [&](UINT vk) { f->events.push_back(Ev(E::kKeyDown, h, vk)); };
  key(VK_SPACE);
  f->events.push_back(Ev(E::kDeactivated));
  key(VK_LEFT);  // inactive
  f->events.push_back(Ev(E::kActivated, h));
  key(VK_RIGHT);
  f->events.push_back(Ev(E::kMinimize, h));
  f->events.push_back(Ev(E::kActivated, h));  // active, but still minimized
  key(VK_HOME);
  f->events.push_back(Ev(E::kRestore, h));
  key(VK_END);
  f->events.push_back(Ev(E::kTerminate));
  MSG m;
  std::vector<LRESULT> results;
  while (GetMessage(&m, 0, 0, 0)) {
    LRESULT r = DispatchMessage(&m);
    if (m.message == WM_KEYDOWN) results.push_back(r);
  }
  std::vector<Seen> keys = Only(f, {WM_KEYDOWN});
  std::vector<WPARAM> codes;
  for (const Seen &s : keys) {
    codes.push_back(s.wParam);
    EXPECT_EQ(s.hwnd, h);
    EXPECT_EQ(s.lParam, 1);  // repeat count 1
  }
  EXPECT_EQ(codes, (std::vector<WPARAM>{VK_SPACE, VK_RIGHT, VK_END}));
  EXPECT_EQ(results, (std::vector<LRESULT>{0, 0, 0}));

  // Disabled by a dialog: the key is dropped.
  f = InstallFake(&testres::kModule);
  h = MakeWindow();
  ShowWindow(h, SW_SHOWNORMAL);
  f->onModal = [f, h](int, HWND dialog) {
    f->events.push_back(Ev(E::kKeyDown, h, VK_SPACE));
    f->events.push_back(Ev(E::kDialogCommand, dialog, IDOK));
  };
  DialogBox(host::kInstance, "testbox", h, [](HWND d, UINT msg, WPARAM w, LPARAM) -> BOOL {
    if (msg == WM_COMMAND) EndDialog(d, static_cast<int16_t>(w));
    return msg == WM_INITDIALOG || msg == WM_COMMAND;
  });
  EXPECT_TRUE(Only(f, {WM_KEYDOWN}).empty());
}

TEST(Paint, UpdateAreaIsClippedUnionAndValidatedByBeginPaint) {
  InstallFake();
  HWND h = MakeWindow();
  ValidateAll(h);
  RECT a = {10, 20, 30, 40}, b = {300, 5, 400, 25}, empty = {50, 50, 50, 60};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  InvalidateRect(h, &empty, FALSE);
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);
  EXPECT_EQ(ps.fErase, FALSE);
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.top, 5);
  EXPECT_EQ(ps.rcPaint.right, 320);  // clipped to the client area
  EXPECT_EQ(ps.rcPaint.bottom, 40);
  EndPaint(h, &ps);
  BeginPaint(h, &ps);  // validated: nothing left
  EXPECT_EQ(ps.rcPaint.right, 0);
  EXPECT_EQ(ps.rcPaint.bottom, 0);
  EndPaint(h, &ps);
  RECT outside = {400, 300, 500, 400};
  InvalidateRect(h, &outside, FALSE);
  MSG m;
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0));  // no paint: the fake ends the run
}

TEST(Paint, DefWindowProcPaintsTheClassBackground) {
  FakeBackend *f = InstallFake();
  HWND h = MakeWindow();
  ShowWindow(h, SW_SHOWNORMAL);
  UpdateWindow(h);
  const host::ClientPixels &p = f->pixels.at(h);
  ASSERT_EQ(p.width, 320);
  EXPECT_EQ(p.pixels[0], 0xFFFFFFu);
  EXPECT_EQ(p.pixels[199 * p.stride + 319], 0xFFFFFFu);
}

TEST(Geometry, OuterSizeGivesClientAndFittedWindowHasRequestedClient) {
  InstallFake(&testres::kModule);
  HWND h = MakeWindow(PlainProc, "TestMenu");
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(c.right, 320);
  EXPECT_EQ(c.bottom, 200);
  struct Size { int16_t w, h; };
  for (Size s : {Size{320, 200}, Size{104, 80}, Size{640, 480}, Size{1, 1}}) {
    RECT r = {0, 0, s.w, s.h};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
    SetWindowPos(h, 0, 0, 0, r.right - r.left, r.bottom - r.top + 1, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(h, &c);
    EXPECT_EQ(c.right, s.w);
    EXPECT_EQ(c.bottom, s.h);
  }
}

LRESULT SnapProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SIZE && w != SIZE_MINIMIZED)  // snaps back as the player does
    SetWindowPos(h, 0, 0, 0, 328, 246, SWP_NOMOVE | SWP_NOZORDER);
  return DefWindowProc(h, m, w, l);
}

TEST(Geometry, SetWindowPosSendsSizeOnlyWhenTheClientSizeChanges) {
  FakeBackend *f = InstallFake(&testres::kModule);
  HWND h = MakeWindow(SnapProc, "TestMenu");
  SetWindowPos(h, 0, 0, 0, 328, 246, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(Only(f, {WM_SIZE}).empty());
  // A user resize: one WM_SIZE for it, one for the snap back, and none for
  // the nested request of the size the window already has.
  f->events.push_back(Ev(host::Event::kResized, h, 0, 400, 300));
  f->events.push_back(Ev(host::Event::kTerminate));
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  std::vector<Seen> sizes = Only(f, {WM_SIZE});
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].lParam, MAKELONG(400, 300));
  EXPECT_EQ(sizes[1].lParam, MAKELONG(320, 200));
}

TEST(Input, EventsBecomeWindowMessages) {
  FakeBackend *f = InstallFake(&testres::kModule);
  HWND h = MakeWindow(PlainProc, "TestMenu");
  ShowWindow(h, SW_SHOWNORMAL);
  ValidateAll(h);
  f->seen.clear();
  WPARAM menu = GetMenu(h);
  using E = host::Event;
  for (E::Kind k : {E::kMenuEntered, E::kMenuCommand, E::kMinimize, E::kRestore, E::kDeactivated,
                    E::kActivated, E::kCloseRequested})
    f->events.push_back(Ev(k, h, k == E::kMenuCommand ? 202 : k == E::kActivated));
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  std::vector<Seen> v = Only(f, {WM_INITMENU, WM_COMMAND, WM_SIZE, WM_ACTIVATE, WM_DESTROY});
  struct Want { UINT msg; WPARAM w; LPARAM l; };
  const Want want[] = {
      {WM_INITMENU, menu, 0},
      {WM_COMMAND, 202, 0},
      {WM_SIZE, SIZE_MINIMIZED, 0},
      {WM_ACTIVATE, WA_INACTIVE, MAKELONG(0, 1)},  // minimized flag in the high word
      {WM_SIZE, SIZE_RESTORED, MAKELONG(320, 200)},
      {WM_ACTIVATE, WA_ACTIVE, 0},
      {WM_ACTIVATE, WA_INACTIVE, 0},  // another program took the activation
      {WM_ACTIVATE, WA_CLICKACTIVE, 0},
      {WM_ACTIVATE, WA_INACTIVE, 0},  // destroyed while active
      {WM_DESTROY, 0, 0},
  };
  ASSERT_EQ(v.size(), std::size(want));
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(v[i].msg, want[i].msg) << i;
    EXPECT_EQ(v[i].wParam, want[i].w) << i;
    EXPECT_EQ(v[i].lParam, want[i].l) << i;
  }
  EXPECT_FALSE(IsWindow(h));
}

TEST(Menu, CheckMarksByCommandId) {
  InstallFake(&testres::kModule);
  HWND h = MakeWindow(PlainProc, "testmenu");  // names match without regard to case
  HMENU menu = GetMenu(h);
  ASSERT_NE(menu, 0);
  EXPECT_EQ(CheckMenuItem(menu, 201, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 201, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND | MF_CHECKED), DWORD(-1));
}

}  // namespace
