// SPDX-License-Identifier: MIT
// Frame buffers kept for reuse, and the rows each step changed.
#include "pixels.h"

#include <algorithm>
#include <cstring>

namespace kavrel {

namespace {
constexpr size_t kKept = 4;  // free buffers kept at most
}  // namespace

// Frees only the buffers waiting for reuse. One still held by a frame finds its weak pointer
// expired and deletes itself.
PixelStore::Pool::~Pool() {
  for (Free &f : free) delete[] f.pixels;
}

PixelStore::PixelStore(size_t width, size_t height, size_t pixelBytes)
    : width_(width), height_(height), pixelBytes_(pixelBytes) {}

// Step 35 overwrites the slot of step 3, so each step has to be recorded, with an empty area if it
// changed nothing; a skipped one would leave the older area in its place.
void PixelStore::Changed(int64_t step, Area area) { areas_[static_cast<size_t>(step % kSteps)] = area; }

std::shared_ptr<const uint8_t[]> PixelStore::Capture(const Playback &p, int64_t step) {
  uint8_t *pixels = nullptr;
  Area copy{0, 0, width_, height_};
  {
    std::lock_guard<std::mutex> hold(pool_->lock);
    auto &free = pool_->free;
    // The newest buffer whose steps since are all still known.
    auto best = free.end();
    // At step 35 a buffer of step 3 needs steps 4 to 35, just the 32 kept; one of step 2 would
    // need step 3, already overwritten.
    for (auto it = free.begin(); it != free.end(); ++it)
      if (step - it->step <= kSteps && (best == free.end() || it->step > best->step)) best = it;
    if (best != free.end()) {
      pixels = best->pixels;
      // Starts inside out, so the first area replaces it whole; if no step changed anything it
      // stays empty and nothing is copied.
      copy = {width_, height_, 0, 0};
      for (int64_t s = best->step + 1; s <= step; ++s) {
        const Area &a = areas_[static_cast<size_t>(s % kSteps)];
        if (a.empty()) continue;
        copy = {std::min(copy.left, a.left), std::min(copy.top, a.top), std::max(copy.right, a.right),
                std::max(copy.bottom, a.bottom)};
      }
      free.erase(best);
    }
  }
  const size_t rowBytes = width_ * pixelBytes_;
  if (pixels == nullptr) pixels = new uint8_t[rowBytes * height_];
  const BYTE *rows = p.block + kPixelOffset;
  // The surface stores its bottom row first: of 7 rows, y = 0 comes from row 6.
  if (!copy.empty())
    for (size_t y = copy.top; y < copy.bottom; ++y)
      std::memcpy(pixels + y * rowBytes + copy.left * pixelBytes_,
                  rows + (height_ - 1 - y) * p.rowBytes + copy.left * pixelBytes_,
                  (copy.right - copy.left) * pixelBytes_);
  std::weak_ptr<Pool> home = pool_;
  return std::shared_ptr<const uint8_t[]>(pixels, [home, step](const uint8_t *gone) {
    auto *own = const_cast<uint8_t *>(gone);
    if (auto pool = home.lock()) {
      std::lock_guard<std::mutex> hold(pool->lock);
      if (pool->free.size() < kKept) {
        pool->free.push_back({own, step});
        return;
      }
    }
    delete[] own;
  });
}

}  // namespace kavrel
