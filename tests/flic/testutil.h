// SPDX-License-Identifier: MIT
// Helpers shared by the decoder tests: a frame surface laid out as the
// player lays it out, with guard bytes behind it, and files opened through
// the reader.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "flic/decode/fli.h"
#include "flicwriter.h"

namespace flictest {

struct Rect {
  int16_t xmin, ymin, xmax, ymax;
  bool operator==(const Rect &) const = default;
};
inline std::ostream &operator<<(std::ostream &os, const Rect &r) {
  return os << "{" << r.xmin << "," << r.ymin << "," << r.xmax << "," << r.ymax << "}";
}
inline Rect Dirty() { return {Xmin, Ymin, Xmax, Ymax}; }

constexpr size_t kGuard = 256;
constexpr BYTE kGuardByte = 0xA5;

// A surface for a width x height animation: header, colour table, rows.
class Surface {
 public:
  Surface(uint16_t width, uint16_t height, BYTE fill = 0)
      : width_(width), height_(height), stride_(eight(width)),
        block_(1064 + static_cast<size_t>(stride_) * height + kGuard, kGuardByte) {
    std::memset(block_.data(), 0, 1064);
    std::memset(block_.data() + 1064, fill, static_cast<size_t>(stride_) * height);
    int32_t v = 40;
    std::memcpy(&block_[0], &v, 4);
    v = stride_;
    std::memcpy(&block_[4], &v, 4);
    v = height;
    std::memcpy(&block_[8], &v, 4);
    header_.assign(block_.begin(), block_.begin() + 1064);
  }
  BYTE *bi() { return block_.data(); }
  BYTE &px(int x, int y) { return block_[Offset(x, y)]; }
  size_t Offset(int x, int y) const { return 1064 + static_cast<size_t>(height_ - 1 - y) * stride_ + x; }
  int stride() const { return stride_; }
  // Blue, green, red, reserved of colour-table entry i.
  const BYTE *entry(int i) const { return &block_[40 + 4 * i]; }
  // The reset that starts every frame.
  void ResetDirty() {
    Xmin = static_cast<int16_t>(stride_ - 1);
    Xmax = 0;
    Ymin = static_cast<int16_t>(height_ - 1);
    Ymax = 0;
  }
  // Header, colour table (when `table` is set) and guard bytes unchanged.
  bool Intact(bool table = true) const {
    size_t keep = table ? 1064 : 40;
    if (std::memcmp(block_.data(), header_.data(), keep) != 0) return false;
    for (size_t i = block_.size() - kGuard; i < block_.size(); ++i)
      if (block_[i] != kGuardByte) return false;
    return true;
  }
  // Row y's first `width` pixels.
  std::vector<BYTE> Row(int y) {
    return {&block_[Offset(0, y)], &block_[Offset(0, y)] + width_};
  }
  flicw::Picture Picture() {
    flicw::Picture p(width_, height_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) p.at(x, y) = px(x, y);
    return p;
  }
  flicw::Palette Palette() const {
    flicw::Palette pal;
    for (int i = 0; i < 256; ++i) pal[i] = {entry(i)[2], entry(i)[1], entry(i)[0]};
    return pal;
  }

 private:
  int width_, height_, stride_;
  std::vector<BYTE> block_;
  std::vector<BYTE> header_;
};

// An open file and a surface of its size.
struct Opened {
  explicit Opened(const flicw::Bytes &data) : file(data) {
    fptr = Fli_open(file.c_str());
    if (fptr) surface = std::make_unique<Surface>(fptr->file_header.width, fptr->file_header.height);
  }
  ~Opened() {
    if (fptr) Fli_close(fptr);
  }
  int16_t Next() { return Fli_read_next_frame(fptr, surface->bi()); }

  flicw::TempFile file;
  Fli_fptr fptr = nullptr;
  std::unique_ptr<Surface> surface;
};

inline flicw::Bytes FliFile(uint16_t width, uint16_t height, const std::vector<flicw::Bytes> &frames) {
  flicw::File f;
  f.header.width = width;
  f.header.height = height;
  f.header.frames = static_cast<uint16_t>(frames.size());
  f.frames = frames;
  return f.Build();
}

}  // namespace flictest

namespace flictest {

struct Px {
  int x, y;
  BYTE v;
};

// Every pixel of the surface (padding columns included) holds `fill` except
// the listed ones, which hold their values (later entries win).
inline void ExpectPixels(Surface &s, int width, int height, BYTE fill, const std::vector<Px> &writes,
                         const std::string &name) {
  std::vector<BYTE> want(static_cast<size_t>(s.stride()) * height, fill);
  for (const Px &p : writes) want[static_cast<size_t>(p.y) * s.stride() + p.x] = p.v;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < s.stride(); ++x)
      ASSERT_EQ(s.px(x, y), want[static_cast<size_t>(y) * s.stride() + x]) << name << " at " << x << "," << y;
  EXPECT_TRUE(s.Intact()) << name;
  (void)width;
}

// Pixels x0..x1 of row y, all `v`.
inline std::vector<Px> Span(int x0, int x1, int y, BYTE v) {
  std::vector<Px> out;
  for (int x = x0; x <= x1; ++x) out.push_back({x, y, v});
  return out;
}

inline std::vector<Px> Join(const std::vector<std::vector<Px>> &parts) {
  std::vector<Px> out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace flictest
