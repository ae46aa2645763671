// SPDX-License-Identifier: MIT
// The view through the real WinMain: Double and Triple, Keep aspect, Correct
// aspect, fullscreen, a picture larger than the screen's work area, and the
// empty window's line. After each step of a sequence of keys and menu
// commands, the client area is compared pixel for pixel with the decoder's
// surface drawn by a nearest-neighbour reference written here.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {

// Whether the menu item id has its check mark.
bool Checked(const Live &live, UINT id) { return live.main.checks.count(id) && live.main.checks.at(id); }

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

uint32_t Colour(int i) { return uint32_t(i * 37 % 256) << 16 | uint32_t(i * 91 % 256) << 8 | uint32_t(i); }

// Frame 1: every pixel its own mix of column and row (adjacent rows and
// columns always differ); frame 2: a block of index 255; the ring frame
// shows frame 1 again.
fixture::Bytes Pattern(uint16_t w, uint16_t h, uint16_t type = 0xAF11, uint16_t ax = 0, uint16_t ay = 0) {
  fixture::Chunk copy{16, fixture::Bytes(size_t(w) * h)};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) copy.payload[size_t(y) * w + x] = uint8_t(1 + (x + 2 * y) % 250);
  fixture::Bytes b = fixture::Fli(
      w, h, 2, {{fixture::Palette(Colour), copy}, {fixture::Block(3, 2, 4, 3, 255)}, {copy}});
  b[4] = uint8_t(type), b[5] = uint8_t(type >> 8);
  b[38] = uint8_t(ax), b[39] = uint8_t(ax >> 8), b[40] = uint8_t(ay), b[41] = uint8_t(ay >> 8);
  return b;
}

// The decoder's picture (its width x height, without the row padding) drawn
// into a client area of cw x ch: inside d each client pixel shows the
// picture pixel its offset falls on, scaled down to whole pixels; the rest
// is bg.
std::vector<uint32_t> Reference(int cw, int ch, RECT d, uint32_t bg) {
  const BYTE *bits = (const BYTE *)GlobalLock(hDIBInfo);
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)bits;
  const RGBQUAD *rgb = (const RGBQUAD *)(bits + bi->biSize);
  const int w = fh->file_header.width, h = fh->file_header.height, stride = int(bi->biWidth);
  const int dw = d.right - d.left, dh = d.bottom - d.top;
  std::vector<uint32_t> px(size_t(cw) * ch, bg);
  for (int y = std::max<int>(d.top, 0); y < std::min<int>(d.bottom, ch); y++)
    for (int x = std::max<int>(d.left, 0); x < std::min<int>(d.right, cw); x++) {
      int sx = (x - d.left) * w / dw, sy = (y - d.top) * h / dh;
      const RGBQUAD &q = rgb[bits[dwOffBits + size_t(h - 1 - sy) * stride + sx]];
      px[size_t(y) * cw + x] = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    }
  GlobalUnlock(hDIBInfo);
  return px;
}

struct Step {
  enum { kMenu, kKey, kTicks, kResize, kDoubleClick } what;
  int a = 0, b = 0;
  // Expected afterwards: client size, where the picture lies, the colour
  // around it, fullscreen, the title's tail after "Kavrel [NAME]".
  int cw, ch;
  RECT picture;
  uint32_t bg = kWhite;
  bool full = false;
  const char *tail = "";
};

// What a step leaves, as in Step.
struct Shown {
  int cw, ch;
  RECT picture;
  uint32_t bg = kWhite;
  bool full = false;
  const char *tail = "";
};

// Every mode and fullscreen, each followed by a tick, then a drag of the
// border and a double-click at the top-left corner, which goes fullscreen
// where it meets a picture. The states after Double, Triple, Correct aspect,
// Stretchable, Keep aspect, Fullscreen (which Actual keeps) and Fullscreen
// again, in Actual.
std::vector<Step> EveryMode(const Shown (&v)[7]) {
  const std::pair<UINT, int> menus[] = {{IDM_DOUBLE, 0},      {IDM_TRIPLE, 1},
                                        {IDM_CORRECTASPECT, 2}, {IDM_STRETCH, 3},
                                        {IDM_KEEPASPECT, 4},  {IDM_FULLSCREEN, 5},
                                        {IDM_ACTUAL, 5},      {IDM_FULLSCREEN, 6}};
  std::vector<Step> steps;
  auto add = [&](decltype(Step::what) what, int a, int b, const Shown &w) {
    steps.push_back({what, a, b, w.cw, w.ch, w.picture, w.bg, w.full, w.tail});
  };
  for (auto [id, i] : menus) {
    add(Step::kMenu, int(id), 0, v[i]);
    add(Step::kTicks, 1, 0, v[i]);
  }
  add(Step::kResize, 50, 40, v[6]);
  const Shown &clicked = v[6].picture.right > 0 && v[6].picture.bottom > 0 ? v[5] : v[6];
  add(Step::kDoubleClick, 0, 0, clicked);
  add(Step::kTicks, 1, 0, clicked);
  return steps;
}

struct Sequence {
  const char *name;
  std::string file;
  RECT screen, work;
  std::vector<Step> steps;
};

void Add(Script &s, const Step &st) {
  switch (st.what) {
    case Step::kMenu: s.Menu(UINT(st.a)); break;
    case Step::kKey: s.Key(UINT(st.a)); break;
    case Step::kTicks: s.AfterTicks(unsigned(st.a)).Call([](const Live &) {}); break;
    case Step::kResize: s.Resize(int16_t(st.a), int16_t(st.b)); break;
    case Step::kDoubleClick: s.DoubleClick(int16_t(st.a), int16_t(st.b)); break;
  }
}

void RunSequence(const Sequence &q) {
  std::string base = q.file.substr(q.file.rfind('/') + 1);
  EXPECT_EQ(0, InChild([&] {
    Script s;
    for (size_t i = 0; i < q.steps.size(); i++) {
      const Step &st = q.steps[i];
      Add(s, st);
      s.Call([&, i](const Live &live) {
        SCOPED_TRACE("after step " + std::to_string(i + 1));
        ASSERT_EQ(live.main.clientWidth, st.cw);
        ASSERT_EQ(live.main.clientHeight, st.ch);
        EXPECT_EQ(live.main.fullScreen, st.full);
        EXPECT_EQ(live.main.title, "Kavrel [" + base + "]" + st.tail);
        EXPECT_TRUE(live.main.pixels == Reference(st.cw, st.ch, st.picture, st.bg))
            << "not the reference picture";
      });
    }
    s.Close();
    host::headless::Options o;
    o.screen = q.screen;
    o.workArea = q.work;
    probe::Run r = Play({q.file}, s, o);
    EXPECT_FALSE(r.stepsLeft);
    EXPECT_TRUE(r.messageBoxes.empty());
    EXPECT_EQ(r.exitCode, 0);
  }));
}

const RECT kScreen = {0, 0, 1920, 1080}, kWhole = {0, 0, 0, 0};

TEST(View, ZoomAspectFullscreenAndFitToTheScreen) {
  std::string pat = fixture::WriteTemp("pat.fli", Pattern(20, 10));
  std::string big = fixture::WriteTemp("big.fli", Pattern(400, 300));
  std::string huge = fixture::WriteTemp("huge.fli", Pattern(2000, 1400));
  std::string vga = fixture::WriteTemp("vga.fli", Pattern(320, 200));
  std::string flc = fixture::WriteTemp("tall.flc", Pattern(40, 30, 0xAF12, 3, 4));
  std::string square = fixture::WriteTemp("square.flc", Pattern(320, 200, 0xAF12, 1, 1));
  // Pictures at the edges of what plays, in one colour.
  auto edge = [](uint16_t w, uint16_t h) {
    fixture::Bytes b = fixture::Fli(w, h, 1, {{fixture::Palette(Colour), fixture::Fill(w, h, 7)}, {}});
    return fixture::WriteTemp("edge" + std::to_string(w) + "x" + std::to_string(h) + ".fli", b);
  };
  const RECT kNone = {0, 0, 0, 0};
  const Shown kFullNone = {1920, 1080, kNone, kBlack, true};
  using S = Step;
  const Sequence cases[] = {
      {"double and triple snap back, actual returns", pat, kScreen, kWhole,
       {{S::kMenu, IDM_DOUBLE, 0, 40, 20, {0, 0, 40, 20}},
        {S::kTicks, 1, 0, 40, 20, {0, 0, 40, 20}},  // frame 2's block, through the zoomed repaint
        {S::kResize, 50, 50, 40, 20, {0, 0, 40, 20}},
        {S::kMenu, IDM_TRIPLE, 0, 60, 30, {0, 0, 60, 30}},
        {S::kTicks, 1, 0, 60, 30, {0, 0, 60, 30}},
        {S::kMenu, IDM_ACTUAL, 0, 20, 10, {0, 0, 20, 10}},
        {S::kTicks, 1, 0, 20, 10, {0, 0, 20, 10}}}},
      {"keep aspect centres the stretched picture on black", pat, kScreen, kWhole,
       {{S::kMenu, IDM_STRETCH, 0, 20, 10, {0, 0, 20, 10}},
        {S::kMenu, IDM_KEEPASPECT, 0, 20, 10, {0, 0, 20, 10}},
        {S::kResize, 100, 30, 100, 30, {20, 0, 80, 30}, kBlack},
        {S::kResize, 30, 100, 30, 100, {0, 42, 30, 57}, kBlack},
        {S::kTicks, 1, 0, 30, 100, {0, 42, 30, 57}, kBlack},
        {S::kMenu, IDM_KEEPASPECT, 0, 30, 100, {0, 0, 30, 100}}}},
      {"fullscreen by key, double-click and menu", pat, {0, 0, 160, 120}, kWhole,
       {{S::kKey, VK_F11, 0, 160, 120, {0, 20, 160, 100}, kBlack, true},
        {S::kTicks, 1, 0, 160, 120, {0, 20, 160, 100}, kBlack, true},
        {S::kMenu, IDM_DOUBLE, 0, 160, 120, {0, 20, 160, 100}, kBlack, true},
        {S::kKey, VK_ESCAPE, 0, 40, 20, {0, 0, 40, 20}},
        {S::kKey, VK_ESCAPE, 0, 40, 20, {0, 0, 40, 20}},  // not fullscreen: nothing
        {S::kDoubleClick, 5, 5, 160, 120, {0, 20, 160, 100}, kBlack, true},
        {S::kDoubleClick, 80, 10, 160, 120, {0, 20, 160, 100}, kBlack, true},  // on the black
        {S::kDoubleClick, 80, 60, 40, 20, {0, 0, 40, 20}},
        {S::kMenu, IDM_FULLSCREEN, 0, 160, 120, {0, 20, 160, 100}, kBlack, true},
        {S::kKey, VK_F11, 0, 40, 20, {0, 0, 40, 20}}}},
      {"a picture larger than the work area", big, kScreen, {0, 0, 200, 150},
       {{S::kTicks, 1, 0, 139, 104, {0, 0, 139, 104}, kWhite, false, " - 35%"},
        {S::kResize, 300, 300, 139, 104, {0, 0, 139, 104}, kWhite, false, " - 35%"},
        {S::kMenu, IDM_STRETCH, 0, 139, 104, {0, 0, 139, 104}},
        {S::kResize, 100, 100, 100, 100, {0, 0, 100, 100}},
        {S::kMenu, IDM_ACTUAL, 0, 139, 104, {0, 0, 139, 104}, kWhite, false, " - 35%"},
        {S::kMenu, IDM_DOUBLE, 0, 139, 104, {0, 0, 139, 104}, kWhite, false, " - 35%"}}},
      {"fitted to the work area, the client area is the picture", huge, kScreen, {0, 0, 1280, 1024},
       {{S::kTicks, 1, 0, 1272, 890, {0, 0, 1272, 890}, kWhite, false, " - 64%"}}},
      {"a picture larger than the work area, fullscreen", big, {0, 0, 400, 320}, {0, 0, 200, 150},
       {{S::kKey, VK_F11, 0, 400, 320, {0, 10, 400, 310}, kBlack, true},
        {S::kKey, VK_ESCAPE, 0, 139, 104, {0, 0, 139, 104}, kWhite, false, " - 35%"}}},
      {"correct aspect: 320 x 200 as on a 4:3 screen", vga, kScreen, kWhole,
       {{S::kMenu, IDM_CORRECTASPECT, 0, 320, 240, {0, 0, 320, 240}},
        {S::kMenu, IDM_DOUBLE, 0, 640, 480, {0, 0, 640, 480}},
        {S::kMenu, IDM_CORRECTASPECT, 0, 640, 400, {0, 0, 640, 400}},
        {S::kMenu, IDM_ACTUAL, 0, 320, 200, {0, 0, 320, 200}}}},
      {"correct aspect: the FLC header's shape", flc, kScreen, kWhole,
       {{S::kMenu, IDM_CORRECTASPECT, 0, 53, 30, {0, 0, 53, 30}},
        {S::kMenu, IDM_TRIPLE, 0, 159, 90, {0, 0, 159, 90}}}},
      {"correct aspect: an FLC of square pixels stays", square, kScreen, kWhole,
       {{S::kMenu, IDM_CORRECTASPECT, 0, 320, 200, {0, 0, 320, 200}}}},
      {"0 x 0 through every mode", edge(0, 0), kScreen, kWhole,
       EveryMode({{0, 0, kNone}, {0, 0, kNone}, {0, 0, kNone}, {0, 0, kNone}, {0, 0, kNone},
                  kFullNone, {0, 0, kNone}})},
      {"1 x 0 through every mode", edge(1, 0), kScreen, kWhole,
       EveryMode({{2, 0, kNone}, {3, 0, kNone}, {3, 0, kNone}, {3, 0, kNone}, {3, 0, kNone},
                  kFullNone, {1, 0, kNone}})},
      {"0 x 1 through every mode", edge(0, 1), kScreen, kWhole,
       EveryMode({{0, 2, kNone}, {0, 3, kNone}, {0, 3, kNone}, {0, 3, kNone}, {0, 3, kNone},
                  kFullNone, {0, 1, kNone}})},
      {"1 x 1 through every mode", edge(1, 1), kScreen, kWhole,
       EveryMode({{2, 2, {0, 0, 2, 2}},
                  {3, 3, {0, 0, 3, 3}},
                  {3, 3, {0, 0, 3, 3}},
                  {3, 3, {0, 0, 3, 3}},
                  {3, 3, {0, 0, 3, 3}},
                  {1920, 1080, {420, 0, 1500, 1080}, kBlack, true},
                  {1, 1, {0, 0, 1, 1}}})},
      {"the widest picture through every mode", edge(32752, 1), kScreen, kWhole,
       EveryMode({{1912, 1, {0, 0, 1912, 1}, kWhite, false, " - 6%"},
                  {1912, 1, {0, 0, 1912, 1}, kWhite, false, " - 6%"},
                  {1912, 1, {0, 0, 1912, 1}, kWhite, false, " - 6%"},
                  {1912, 1, {0, 0, 1912, 1}},
                  {1912, 1, {0, 0, 1912, 1}},
                  {1920, 1080, {0, 539, 1920, 540}, kBlack, true},
                  {1912, 1, {0, 0, 1912, 1}, kWhite, false, " - 6%"}})},
      {"the tallest picture through every mode", edge(1, 32721), kScreen, kWhole,
       EveryMode({{1, 1034, {0, 0, 1, 1034}, kWhite, false, " - 100%"},
                  {1, 1034, {0, 0, 1, 1034}, kWhite, false, " - 100%"},
                  {1, 1034, {0, 0, 1, 1034}, kWhite, false, " - 100%"},
                  {1, 1034, {0, 0, 1, 1034}},
                  {1, 1034, {0, 0, 1, 1034}},
                  {1920, 1080, {959, 0, 960, 1080}, kBlack, true},
                  {1, 1034, {0, 0, 1, 1034}, kWhite, false, " - 100%"}})},
  };
  for (const Sequence &q : cases) {
    SCOPED_TRACE(q.name);
    RunSequence(q);
  }
}

// Correct aspect spreads 200 rows over 240: each picture row 1 or 2 screen
// rows high, never two rows of 2 next to each other apart from every fifth.
TEST(View, CorrectAspectSpreadsRowsEvenly) {
  std::string vga = fixture::WriteTemp("vga.fli", Pattern(320, 200));
  EXPECT_EQ(0, InChild([&] {
    Script s;
    s.Menu(IDM_CORRECTASPECT).Call([](const Live &live) {
      ASSERT_EQ(live.main.clientHeight, 240);
      std::vector<int> heights(1, 1);
      for (int y = 1; y < 240; y++) {
        if (live.main.Pixel(0, y) == live.main.Pixel(0, y - 1)) heights.back()++;
        else heights.push_back(1);
      }
      ASSERT_EQ(heights.size(), 200u);
      EXPECT_EQ(*std::min_element(heights.begin(), heights.end()), 1);
      EXPECT_EQ(*std::max_element(heights.begin(), heights.end()), 2);
      EXPECT_EQ(std::count(heights.begin(), heights.end(), 2), 40);
    });
    s.Close();
    EXPECT_FALSE(Play({vga}, s).stepsLeft);
  }));
}

// A window larger than the work area is placed inside it; one that fits
// stays where it was made.
TEST(View, TheFittedWindowIsPlacedInsideTheWorkArea) {
  const struct {
    uint16_t w, h;
    RECT work;
    int16_t x, y, cw, ch;
  } cases[] = {
      {400, 300, {0, 0, 200, 150}, 40, 0, 139, 104},
      {400, 300, {50, 60, 250, 210}, 50, 60, 139, 104},
      {32752, 1, {0, 0, 1920, 1080}, 0, 40, 1912, 1},  // thinner than a pixel: one row
      {1, 32721, {0, 0, 1920, 1080}, 40, 0, 1, 1034},
      {100, 50, {0, 0, 1920, 1080}, 40, 40, 100, 50},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    std::string file = fixture::WriteTemp("wide.fli", fixture::Fli(c.w, c.h, 1, {{}, {}}));
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.Call([&](const Live &live) {
        EXPECT_EQ(live.main.x, c.x);
        EXPECT_EQ(live.main.y, c.y);
        EXPECT_EQ(live.main.clientWidth, c.cw);
        EXPECT_EQ(live.main.clientHeight, c.ch);
      });
      s.Close();
      host::headless::Options o;
      o.workArea = c.work;
      EXPECT_FALSE(Play({file}, s, o).stepsLeft);
    }));
  }
}

// Double and Triple are greyed where the screen's work area shows the
// picture no larger than the zoom below (fitted to the screen alike), and
// enabled without a file.
TEST(View, AZoomTheScreenCannotShowLargerIsGreyed) {
  const struct {
    uint16_t w, h;  // 0: no file
    bool doubleGreyed, tripleGreyed;
  } cases[] = {
      {320, 200, false, false},   // Triple fits
      {400, 300, false, false},   // Triple fitted, still larger than Double
      {600, 400, false, true},    // Double fitted already
      {1200, 900, true, true},    // larger than the screen at actual size
      {0, 0, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    std::vector<std::string> args;
    if (c.w) args.push_back(fixture::WriteTemp("zoomed.fli", fixture::Fli(c.w, c.h, 1, {{}, {}})));
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.EnterMenu().Call([&](const Live &live) {
        EXPECT_EQ(live.main.grayed.count(IDM_DOUBLE) && live.main.grayed.at(IDM_DOUBLE), c.doubleGreyed);
        EXPECT_EQ(live.main.grayed.count(IDM_TRIPLE) && live.main.grayed.at(IDM_TRIPLE), c.tripleGreyed);
      });
      s.Close();
      host::headless::Options o;
      o.workArea = {0, 0, 1024, 768};
      EXPECT_FALSE(Play(args, s, o).stepsLeft);
    }));
  }
}

// The size mode, Keep aspect and Correct aspect last to the next run, which
// starts in them; a setting of no known value gives the classic start.
TEST(View, SizeModeAndAspectChoicesAreRemembered) {
  std::string vga = fixture::WriteTemp("vga.fli", Pattern(320, 200));
  EXPECT_EQ(0, InChild([&] {
    Script s;
    s.Menu(IDM_DOUBLE).Menu(IDM_CORRECTASPECT).Menu(IDM_KEEPASPECT).Close();
    probe::Run r = Play({vga}, s);
    EXPECT_EQ(r.settings["View/Size"], "double");
    EXPECT_EQ(r.settings["View/CorrectAspect"], "1");
    EXPECT_EQ(r.settings["View/KeepAspect"], "1");
  }));
  // Each run in a process of its own: the program's globals start afresh.
  EXPECT_EQ(0, InChild([&] {
    Script s;
    s.EnterMenu().Call([](const Live &live) {
      EXPECT_EQ(live.main.clientWidth, 640);
      EXPECT_EQ(live.main.clientHeight, 480);
      EXPECT_TRUE(Checked(live, IDM_DOUBLE));
      EXPECT_FALSE(Checked(live, IDM_ACTUAL));
      EXPECT_TRUE(Checked(live, IDM_CORRECTASPECT));
      EXPECT_TRUE(Checked(live, IDM_KEEPASPECT));
    });
    s.Menu(IDM_STRETCH).Close();
    host::headless::Options o;
    o.settings = {{"View/Size", "double"}, {"View/CorrectAspect", "1"}, {"View/KeepAspect", "1"}};
    probe::Run r = Play({vga}, s, o);
    EXPECT_FALSE(r.stepsLeft);
    EXPECT_EQ(r.settings["View/Size"], "stretchable");
  }));
  EXPECT_EQ(0, InChild([&] {
    Script s;
    s.EnterMenu().Call([](const Live &live) {
      EXPECT_EQ(live.main.clientWidth, 320);
      EXPECT_EQ(live.main.clientHeight, 200);
      EXPECT_TRUE(Checked(live, IDM_ACTUAL));
      EXPECT_FALSE(Checked(live, IDM_CORRECTASPECT));
    });
    s.Close();
    host::headless::Options o;
    o.settings = {{"View/Size", "huge"}, {"View/CorrectAspect", "yes"}};
    EXPECT_FALSE(Play({vga}, s, o).stepsLeft);
  }));
}

// A window the user moved near the screen's edge is brought back inside when
// Triple makes it larger; one that stays inside stays where it was put.
TEST(View, AWindowMovedToTheEdgeComesBackInsideWhenItGrows) {
  std::string vga = fixture::WriteTemp("vga.fli", Pattern(320, 200));
  const struct {
    int16_t x, y, wantX, wantY;
  } cases[] = {{1800, 1000, 1920 - 968, 1080 - 646}, {100, 200, 100, 200}};
  for (const auto &c : cases) {
    EXPECT_EQ(0, InChild([&] {
      Script s;
      s.Move(c.x, c.y).Menu(IDM_TRIPLE).Call([&](const Live &live) {
        EXPECT_EQ(live.main.clientWidth, 960);
        EXPECT_EQ(live.main.x, c.wantX);
        EXPECT_EQ(live.main.y, c.wantY);
      });
      s.Close();
      EXPECT_FALSE(Play({vga}, s).stepsLeft);
    }));
  }
}

// Without a file the client area shows one centred line on the window
// colour, centred again when the window changes size.
TEST(View, TheEmptyWindowSaysWhatToDo) {
  EXPECT_EQ(0, InChild([] {
    Script s;
    s.Call([](const Live &live) {
      EXPECT_EQ(live.main.title, "Kavrel");
      EXPECT_TRUE(live.main.pixels == probe::EmptyWindow(320, 200));
    });
    s.Resize(400, 100).Call([](const Live &live) {
      EXPECT_TRUE(live.main.pixels == probe::EmptyWindow(400, 100));
    });
    s.Close();
    probe::Run r = Play({}, s);
    EXPECT_FALSE(r.stepsLeft);
    ASSERT_FALSE(r.texts.empty());
    EXPECT_EQ(r.texts.back(), "Drop an FLI or FLC file here, or use File > Open");
  }));
}

}  // namespace
