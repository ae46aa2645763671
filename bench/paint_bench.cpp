// One full paint through the platform layer: InvalidateRect, BeginPaint, the
// palette selected and realised, StretchDIBits of a 640 x 480 8-bit surface
// with DIB_PAL_COLORS, EndPaint. At actual size, and stretched to 1280 x 960;
// beside each, a memcpy of as many 32-bit pixels as the paint writes.
// StretchDIBits draws again only the changed part of each row, so repainting
// the same surface mostly measures the check: the Changing benchmarks paint
// two surfaces in turn that differ in every byte, with the skipping on and,
// for comparison, off.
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

// A window with the given client size, a palette and a 640 x 480 surface.
struct Scene {
  HWND hwnd = 0;
  HPALETTE palette = 0;
  std::vector<BYTE> header;  // BITMAPINFOHEADER and the 16-bit palette indices
  std::vector<BYTE> bits, other;

  Scene(int clientWidth, int clientHeight) {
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
    h.biBitCount = 8;
    h.biSizeImage = kWidth * kHeight;
    h.biClrUsed = h.biClrImportant = 256;
    std::memcpy(header.data(), &h, sizeof h);
    for (WORD i = 0; i < 256; ++i) std::memcpy(&header[sizeof h + 2 * i], &i, 2);
    bits.resize(size_t(kWidth) * kHeight);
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
                  bits.data(), reinterpret_cast<const BITMAPINFO *>(header.data()), DIB_PAL_COLORS,
                  SRCCOPY);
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

void PaintChanging(benchmark::State &state, bool keepRows) {
  Scene scene(kWidth, kHeight);
  host::KeepDrawnRows(keepRows);
  for (auto _ : state) {
    scene.ChangeEveryByte();
    scene.Paint(kWidth, kHeight);
  }
  host::KeepDrawnRows(true);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void BM_PaintActualSizeChanging(benchmark::State &state) { PaintChanging(state, true); }
void BM_PaintActualSizeChangingNoSkip(benchmark::State &state) { PaintChanging(state, false); }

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
BENCHMARK(BM_Memcpy)->Arg(4 * kWidth * kHeight)->ArgName("pixels");

}  // namespace

BENCHMARK_MAIN();
