// SPDX-License-Identifier: MIT
// A small program written only against the layer's API, run headless: a
// window that counts timer ticks in its title and paints a palette picture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "host/api/windows.h"
#include "host/backends/headless/headless.h"
#include "test_resources.h"

namespace {

// Plays a small tick-counting program from a script and checks what the headless run recorded.
// TickMain creates the window and pumps messages; each WM_TIMER in TickProc raises ticks, sets the
// title and invalidates the window, and WM_PAINT then draws a picture that depends on ticks.
// Because Colour serves both the painting and the checking, a pixel also tells which tick was
// painted last. The counter is shared by all runs in the process, so TickMain has to reset it.
int ticks = 0;

// Colour of palette entry k after n ticks: the picture changes every tick.
uint32_t Colour(int k, int n) { return uint32_t(k) << 16 | uint32_t((k * 3 + n) & 0xFF) << 8 | 0x40; }

// A 16 x 16 picture of the 256 palette entries, one pixel each, bottom-up.
void PaintPicture(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // LOGPALETTE declares a single entry, so the buffer is sized by hand for the header and 256
  // entries of four bytes.
  std::vector<uint8_t> pal(8 + 4 * 256);
  auto *lp = reinterpret_cast<LOGPALETTE *>(pal.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 256;
  for (int k = 0; k < 256; ++k) {
    uint32_t c = Colour(k, ticks);
    lp->palPalEntry[k] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0};
  }
  HPALETTE hpal = CreatePalette(lp);
  HPALETTE old = SelectPalette(dc, hpal, FALSE);
  RealizePalette(dc);
  // With DIB_PAL_COLORS the 40-byte header is followed by 256 two-byte palette indexes, not by
  // colours, hence 512 bytes.
  std::vector<uint8_t> header(40 + 512);
  BITMAPINFOHEADER bi = {40, 16, 16, 1, 8, BI_RGB, 256, 1, 1, 256, 256};
  std::memcpy(header.data(), &bi, 40);
  // Index i refers to entry i, so a pixel value k shows entry k of the selected palette.
  for (uint16_t i = 0; i < 256; ++i) std::memcpy(&header[40 + 2 * i], &i, 2);
  uint8_t bits[256];
  // Rows are stored from the bottom up: y = 0 goes to bytes 240 to 255, which puts entry 0 at the
  // top left on screen.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) bits[(15 - y) * 16 + x] = uint8_t(y * 16 + x);
  RECT rc;
  GetClientRect(hwnd, &rc);
  StretchDIBits(dc, 0, 0, rc.right, rc.bottom, 0, 0, 16, 16, bits,
                reinterpret_cast<const BITMAPINFO *>(header.data()), DIB_PAL_COLORS, SRCCOPY);
  // The old palette goes back into the DC first, so that hpal is no longer selected when it is
  // deleted.
  SelectPalette(dc, old, FALSE);
  DeleteObject(hpal);
  EndPaint(hwnd, &ps);
}

LRESULT TickProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  char text[64];
  switch (msg) {
    case WM_CREATE:
      OutputDebugString("created");
      SetTimer(hwnd, 1, 1, nullptr);
      return 0;
    case WM_TIMER:
      ++ticks;
      wsprintf(text, "Ticks %d", ticks);
      SetWindowText(hwnd, text);
      // No erase is needed, as the picture is stretched over the whole client area.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      PaintPicture(hwnd);
      return 0;
    case WM_COMMAND:
      // 201 and 202 are the command ids of the two items in TestMenu.
      if (wParam == 201) {
        wsprintf(text, "at tick %d", ticks);
        // The box runs its own loop, so WM_TIMER enters TickProc again before this call returns.
        // The text was formatted earlier and keeps the tick at which the box was opened.
        MessageBox(hwnd, text, "Note", MB_OK);
      } else if (wParam == 202) {
        WinHelp(hwnd, "/x/kavrel.hlp", HELP_INDEX, 0);
      }
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd, 1);
      // The 3 travels through WM_QUIT into msg.wParam and becomes TickMain's return value, so an
      // exit code of 3 shows that the window was destroyed in the normal way.
      PostQuitMessage(3);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

int16_t TickMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int16_t nCmdShow) {
  // Without this a second run in the same process would go on from the first one's count and paint
  // other colours.
  ticks = 0;
  WNDCLASS wc = {};
  wc.lpfnWndProc = TickProc;
  wc.hInstance = hInstance;
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszMenuName = "TestMenu";
  wc.lpszClassName = "tickClass";
  if (!RegisterClass(&wc)) return 0;
  HWND hwnd = CreateWindow("tickClass", "Ticks", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 328, 246, 0, 0, hInstance, nullptr);
  if (!hwnd) return 0;
  ShowWindow(hwnd, nCmdShow);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int16_t>(msg.wParam);
}

using HRun = host::headless::Run;
using host::headless::Script;

HRun Play(const Script &s) { return host::headless::RunWinMain({"tick"}, &testres::kModule, TickMain, s); }

TEST(Program, CountsTicksAndPaintsThePalettePicture) {
  Script s;
  unsigned ticksAtBox = 0;
  s.AfterTicks(3).Menu(201).OnMessageBox().Call([&](const host::headless::Live &l) {
    ticksAtBox = l.ticks;
  });
  // StopAfterTicks counts the ticks of the whole run, including those behind the message box, so
  // the title ends at "Ticks 10".
  s.AfterTicks(2).DismissMessageBox().Menu(202).StopAfterTicks(10);
  HRun r = Play(s);
  EXPECT_FALSE(r.stalled);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.ticks, 10u);
  EXPECT_EQ(r.main.title, "Ticks 10");
  // The pixel check depends on this size. Client pixel (21, 15) lies in column 21 * 16 / 320 = 1
  // and row 15 * 16 / 200 = 1, so it must show entry 17 as coloured at tick 10.
  ASSERT_EQ(r.main.clientWidth, 320);
  ASSERT_EQ(r.main.clientHeight, 200);
  // Cell (x, y) of the picture covers client columns x * 20 .. and rows y * 12.5 ..
  for (int y = 0; y < 200; y += 3)
    for (int x = 0; x < 320; x += 3)
      ASSERT_EQ(r.Pixel(x, y), Colour((y * 16 / 200) * 16 + x * 16 / 320, 10)) << x << "," << y;
  // Ticks went on behind the message box.
  ASSERT_EQ(r.messageBoxes.size(), 1u);
  EXPECT_EQ(r.messageBoxes[0].text, "at tick 3");
  EXPECT_EQ(r.messageBoxes[0].caption, "Note");
  EXPECT_EQ(ticksAtBox, 3u);
  ASSERT_EQ(r.helpRequests.size(), 1u);
  EXPECT_EQ(r.helpRequests[0].command, UINT(HELP_INDEX));
  EXPECT_EQ(r.debugOutput, std::vector<std::string>{"created"});
  // WM_DESTROY kills the timer, so finding it here means that the list was taken before the window
  // was destroyed.
  ASSERT_EQ(r.timersAlive.size(), 1u);  // when the run stopped
  EXPECT_EQ(r.timersAlive[0].id, 1u);
  // The program asks for a 1 ms timer, yet each tick moves the virtual clock by 55 ms.
  EXPECT_EQ(r.virtualMs, 10 * 55u);
  EXPECT_EQ(r.Count(WM_CREATE), 1u);
  EXPECT_EQ(r.Count(WM_DESTROY), 1u);

  std::string png = (std::filesystem::temp_directory_path() / "kavrel_host_program.png").string();
  ASSERT_TRUE(r.SavePng(png));
  EXPECT_GT(std::filesystem::file_size(png), 100u);
  std::filesystem::remove(png);
}

TEST(Program, RunsAreDeterministicAndAStuckScriptIsReported) {
  Script s;
  s.AfterTicks(4).Resize(200, 100).StopAfterTicks(7);
  HRun a = Play(s), b = Play(s);
  EXPECT_EQ(a.main.clientWidth, 200);
  EXPECT_EQ(a.main.pixels, b.main.pixels);
  ASSERT_EQ(a.messages.size(), b.messages.size());
  for (size_t i = 0; i < a.messages.size(); ++i) ASSERT_EQ(a.messages[i].message, b.messages[i].message);

  Script stuck;
  // The first step can't be carried out, so the run must end by itself, report the steps left over
  // and still close the window, which gives exit code 3.
  stuck.DialogOk().StopAfterTicks(5);  // no dialog ever opens
  HRun c = Play(stuck);
  EXPECT_TRUE(c.stepsLeft);
  EXPECT_EQ(c.exitCode, 3);
}

}  // namespace
