// SPDX-License-Identifier: MIT
// One full paint through the platform layer: InvalidateRect, BeginPaint, the
// palette selected and realised, StretchDIBits of a 640 x 480 8-bit surface
// with DIB_PAL_COLORS, EndPaint. At actual size, and stretched to 1280 x 960;
// beside each, a memcpy of as many 32-bit pixels as the paint writes.
// StretchDIBits draws again only the changed part of each row, so repainting
// the same surface mostly measures the check: the Changing benchmarks paint
// two surfaces in turn that differ in every byte, with the skipping on and,
// for comparison, off; the ones by depth paint true-colour surfaces too (15:
// 5-5-5, 16: 5-6-5, 24), at actual size and stretched, without skipping.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/api/windows.h"
#include "host/program.h"
#include "host/testing.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

const RESMODULE kNoResources = {nullptr, 0, nullptr, 0};

// A window with the given client size, a palette and a 640 x 480 surface of
// the depth.
struct Scene {
  HWND hwnd = 0;
  HPALETTE palette = 0;
  std::vector<BYTE> header;  // BITMAPINFOHEADER and the 16-bit palette indices (or masks)
  std::vector<BYTE> bits, other;
  UINT usage = DIB_PAL_COLORS;

  Scene(int clientWidth, int clientHeight, int depth = 8) {
    host::ResetLayer(nullptr, &kNoResources);
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = host::kInstance;
    wc.lpszClassName = "paintBench";
    RegisterClass(&wc);
    RECT r = {0, 0, int16_t(clientWidth), int16_t(clientHeight)};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    hwnd = CreateWindow("paintBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, int16_t(r.right - r.left),
                        int16_t(r.bottom - r.top), 0, 0, host::kInstance, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);

    std::vector<BYTE> lp(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto *log = reinterpret_cast<LOGPALETTE *>(lp.data());
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) log->palPalEntry[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    palette = CreatePalette(log);

    header.resize(sizeof(BITMAPINFOHEADER) + 512);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kWidth;
    h.biHeight = kHeight;
    h.biPlanes = 1;
    const int bytes = depth == 8 ? 1 : depth == 24 ? 3 : 2;
    h.biBitCount = WORD(8 * bytes);
    h.biCompression = depth == 16 ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = DWORD(kWidth * kHeight * bytes);
    h.biClrUsed = h.biClrImportant = depth == 8 ? 256 : 0;
    std::memcpy(header.data(), &h, sizeof h);
    for (WORD i = 0; i < 256; ++i) std::memcpy(&header[sizeof h + 2 * i], &i, 2);
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    if (depth == 16) std::memcpy(&header[sizeof h], masks, sizeof masks);
    if (depth != 8) usage = DIB_RGB_COLORS;
    bits.resize(h.biSizeImage);
    std::mt19937 rng(1);
    for (BYTE &b : bits) b = BYTE(rng());
  }
  // The surface changed in every byte: the other one of the two.
  void ChangeEveryByte() {
    if (other.empty()) {
      other = bits;
      for (BYTE &b : other) b ^= 0x5A;
    }
    bits.swap(other);
  }
  ~Scene() {
    DeleteObject(palette);
    DestroyWindow(hwnd);
    host::ResetLayer(nullptr, nullptr);
  }

  void Paint(int destWidth, int destHeight) {
    InvalidateRect(hwnd, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    StretchDIBits(dc, 0, 0, int16_t(destWidth), int16_t(destHeight), 0, 0, kWidth, kHeight,
                  bits.data(), reinterpret_cast<const BITMAPINFO *>(header.data()), usage, SRCCOPY);
    SelectPalette(dc, old, FALSE);
    EndPaint(hwnd, &ps);
  }
};

void BM_PaintActualSize(benchmark::State &state) {
  Scene scene(kWidth, kHeight);
  for (auto _ : state) scene.Paint(kWidth, kHeight);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void PaintChanging(benchmark::State &state, bool keepRows, int depth = 8, int scale = 1) {
  Scene scene(scale * kWidth, scale * kHeight, depth);
  host::KeepDrawnRows(keepRows);
  for (auto _ : state) {
    scene.ChangeEveryByte();
    scene.Paint(scale * kWidth, scale * kHeight);
  }
  host::KeepDrawnRows(true);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight * scale * scale);
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * scale * scale * 4);
}

void BM_PaintActualSizeChanging(benchmark::State &state) { PaintChanging(state, true); }
void BM_PaintActualSizeChangingNoSkip(benchmark::State &state) { PaintChanging(state, false); }
void BM_PaintDepthChangingNoSkip(benchmark::State &state) {
  PaintChanging(state, false, int(state.range(0)), int(state.range(1)));
}

void BM_PaintStretched(benchmark::State &state) {
  Scene scene(2 * kWidth, 2 * kHeight);
  for (auto _ : state) scene.Paint(2 * kWidth, 2 * kHeight);
  state.SetItemsProcessed(state.iterations() * 4 * kWidth * kHeight);
  state.SetBytesProcessed(state.iterations() * 16 * kWidth * kHeight);
}

// A plain copy of n 32-bit pixels: what a paint costs at the least.
void BM_Memcpy(benchmark::State &state) {
  size_t n = size_t(state.range(0));
  std::vector<uint32_t> from(n, 0x123456), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n));
  state.SetBytesProcessed(state.iterations() * int64_t(n) * 4);
}

BENCHMARK(BM_PaintActualSize);
BENCHMARK(BM_PaintActualSizeChanging);
BENCHMARK(BM_PaintActualSizeChangingNoSkip);
BENCHMARK(BM_Memcpy)->Arg(kWidth * kHeight)->ArgName("pixels");
BENCHMARK(BM_PaintStretched);
BENCHMARK(BM_PaintDepthChangingNoSkip)
    ->ArgsProduct({{8, 15, 16, 24}, {1, 2}})
    ->ArgNames({"depth", "scale"});
BENCHMARK(BM_Memcpy)->Arg(4 * kWidth * kHeight)->ArgName("pixels");

}  // namespace

BENCHMARK_MAIN();
