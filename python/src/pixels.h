// SPDX-License-Identifier: MIT
// The frames' pixel buffers: the surface's visible picture, rows top first.
// A buffer whose frame is let go comes back here with the step it shows;
// the next frame is copied into it as only the area the steps since then
// changed, so that a loop over the frames copies what each frame changed,
// not the whole picture, while every frame keeps pixels of its own.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "flic/play/playback.h"

namespace kavrel {

class PixelStore {
 public:
  // A width x height picture of pixelBytes bytes a pixel (1, 2 or 3).
  PixelStore(size_t width, size_t height, size_t pixelBytes);
  // The part of the picture a step changed: columns left to right - 1 of
  // rows top to bottom - 1; nothing when either is empty.
  struct Area {
    size_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
  };
  // Step number `step` (counted up from 1, each read, return to the first
  // frame or failed read one) changed `area`.
  void Changed(int64_t step, Area area);
  // The picture as the surface holds it after step `step`, the last one.
  std::shared_ptr<const uint8_t[]> Capture(const Playback &p, int64_t step);

 private:
  struct Free {
    uint8_t *pixels;
    int64_t step;  // the step whose picture it holds
  };
  struct Pool {
    std::mutex lock;  // frames are let go under the GIL, captured without it
    std::vector<Free> free;
    ~Pool();
  };
  static constexpr int64_t kSteps = 32;  // steps whose rows are known

  size_t width_, height_, pixelBytes_;
  std::shared_ptr<Pool> pool_ = std::make_shared<Pool>();
  std::array<Area, kSteps> areas_{};  // by step % kSteps
};

}  // namespace kavrel
