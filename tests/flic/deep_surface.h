// SPDX-License-Identifier: MIT
// A hi-colour frame surface for the decoder tests: the block laid out by
// Fli_surface_header, guard bytes behind it, and the pixels as bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "flic/decode/frame_surface.h"

namespace flictest {

class DeepSurface {
 public:
  static constexpr size_t kGuard = 64;
  static constexpr BYTE kGuardByte = 0xA5;

  DeepSurface(uint16_t width, uint16_t height, int depth)
      : height_(height), row_(Fli_surface_row_bytes(width, depth)),
        block_(Fli_surface_bytes(width, height, depth) + kGuard, kGuardByte) {
    std::memset(block_.data(), 0, block_.size() - kGuard);
    Fli_surface_header(block_.data(), width, height, depth);
    head_.assign(block_.begin(), block_.begin() + FLI_SURFACE_PIXELS_AT);
  }
  BYTE *bi() { return block_.data(); }
  size_t rowBytes() const { return row_; }
  // Row y (top first), padding columns included.
  std::vector<BYTE> Row(int y) const {
    const BYTE *r = block_.data() + FLI_SURFACE_PIXELS_AT + static_cast<size_t>(height_ - 1 - y) * row_;
    return {r, r + row_};
  }
  // All rows, top first.
  std::vector<BYTE> Rows() const {
    std::vector<BYTE> out;
    for (int y = 0; y < height_; ++y) {
      std::vector<BYTE> r = Row(y);
      out.insert(out.end(), r.begin(), r.end());
    }
    return out;
  }
  // Header, the 1024 bytes after it and the guard bytes unchanged.
  bool Intact() const {
    if (std::memcmp(block_.data(), head_.data(), head_.size()) != 0) return false;
    for (size_t i = block_.size() - kGuard; i < block_.size(); ++i)
      if (block_[i] != kGuardByte) return false;
    return true;
  }

 private:
  int height_;
  size_t row_;
  std::vector<BYTE> block_;
  std::vector<BYTE> head_;
};

}  // namespace flictest
