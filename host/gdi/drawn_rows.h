// SPDX-License-Identifier: MIT
// What StretchDIBits last drew into a window's client pixels, row by row:
// the source pixels and the colour table each drawn row came from, so that a
// later call with the same geometry redoes only the rows whose source or
// colours changed. Anything else that writes the pixels calls Forget.
//
// Keeping a row's bytes and comparing them costs memory traffic that a row
// changing all over on every paint never repays: a row found changed from
// its first byte to its last twice running is drawn without keeping for
// the next kRest draws, then kept again to see whether it has settled. A
// row not kept is always drawn whole.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host::detail {

class DrawnRows {
 public:
  // Everything that decides which source pixel lands where, and the buffer
  // it lands in.
  struct Geometry {
    int32_t xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight;
    int32_t bitmapWidth, bitmapHeight;  // biHeight: its sign gives the row order
    int32_t layout;                     // -1: 8-bit through the table, else a HiColourLayout
    int32_t pixelBytes;                 // bytes a source pixel
    const void *pixels;
    int32_t clientWidth, clientHeight;
    bool oneToOne;  // each source column shows in one destination column, by an offset
    bool operator==(const Geometry &) const = default;
  };

  // Starts a call. The rows kept stay only when the geometry and the colour
  // table equal the last call's. Returns false when the rows would take too
  // much memory to keep: then nothing is kept and every row must be drawn.
  bool Begin(const Geometry &g, const uint32_t lut[256]) {
    const size_t bytes = size_t(g.clientHeight) * size_t(g.bitmapWidth) * size_t(g.pixelBytes);
    if (bytes > kMaxBytes) {
      Forget();
      return false;
    }
    if (!valid_ || !(g == geometry_) || std::memcmp(lut, lut_.data(), sizeof lut_) != 0) {
      geometry_ = g;
      std::memcpy(lut_.data(), lut, sizeof lut_);
      bytes_.resize(bytes);
      rows_.assign(size_t(g.clientHeight), RowState{});
      valid_ = true;
    }
    return true;
  }

  // Whether client row y must be drawn over columns [xa, xb) from the
  // source row src, of which pixels [c0, c0 + used) are the ones those
  // columns read. Not when the row holds those columns translated from the
  // same bytes. Otherwise [*first, *last] is narrowed to the source columns
  // from the first to the last that must be drawn: those that differ from
  // the bytes kept, and, one to one, those the row does not hold yet (a
  // changed part of a picture lies a little elsewhere each frame).
  bool MustDraw(int y, int xa, int xb, const uint8_t *src, int c0, size_t used, int *first,
                int *last) {
    RowState &r = rows_[size_t(y)];
    int ka = xa, kb = xb;  // the columns held: their kept bytes are compared
    if (r.lo > xa || xb > r.hi) {
      if (!geometry_.oneToOne || r.lo >= r.hi || r.hi <= xa || xb <= r.lo) return true;
      ka = std::max(xa, r.lo), kb = std::min(xb, r.hi);
    }
    const int end = c0 + int(used) - 1;
    const int k0 = c0 + (ka - xa), k1 = end - (xb - kb);  // source columns held
    int f = 0, l = 0;
    const int b = geometry_.pixelBytes;
    const bool differs = Differing(Row(y), src, b * k0, b * k1 + b - 1, &f, &l);
    f /= b, l /= b;  // the pixels those bytes belong to
    if (ka == xa && kb == xb) {
      if (!differs) {
        r.changes = 0;
        return false;
      }
      // A change from the first byte to the last counts towards resting it.
      if (f == c0 && l == end) ++r.changes;
      else r.changes = 0;
    }
    *first = ka > xa ? c0 : differs ? f : k1 + 1;
    *last = kb < xb ? end : differs ? l : k0 - 1;
    return true;
  }

  // Client row y has been drawn over columns [xa, xb) from src, source
  // columns [first, last] new: keeps those bytes, unless the row rests.
  void Drew(int y, int xa, int xb, const uint8_t *src, int first, int last) {
    RowState &r = rows_[size_t(y)];
    if (r.rest > 0) {
      --r.rest;
      r.lo = r.hi = 0;
      return;
    }
    if (r.changes >= 2) {
      r.changes = 0;
      r.rest = kRest;
      r.lo = r.hi = 0;
      return;
    }
    const int b = geometry_.pixelBytes;
    std::memcpy(Row(y) + b * first, src + b * first, size_t(b) * size_t(last - first + 1));
    // One to one, the columns held before still are: each source byte
    // shows in one column only, and those outside [xa, xb) were not drawn.
    if (geometry_.oneToOne && r.lo < r.hi && r.lo <= xb && xa <= r.hi)
      r.lo = std::min(r.lo, xa), r.hi = std::max(r.hi, xb);
    else
      r.lo = xa, r.hi = xb;
  }

  void Forget() { valid_ = false; }

 private:
  static constexpr size_t kMaxBytes = size_t(32) << 20;
  static constexpr uint8_t kRest = 120;  // about two seconds of a player
  struct RowState {
    int32_t lo = 0, hi = 0;  // the columns drawn from the kept bytes; none when lo == hi
    uint8_t changes = 0;     // changes found in a row
    uint8_t rest = 0;        // draws left without keeping
  };

  // Whether k and src differ in [f, l]; if so, narrows [*first, *last] to
  // the first and the last byte that do.
  static bool Differing(const uint8_t *k, const uint8_t *src, int f, int l, int *first, int *last) {
    if (f > l || std::memcmp(k + f, src + f, size_t(l - f + 1)) == 0) return false;
    for (uint64_t a, b; l - f >= 8; f += 8) {
      std::memcpy(&a, k + f, 8), std::memcpy(&b, src + f, 8);
      if (a != b) {
        f += __builtin_ctzll(a ^ b) / 8;  // little-endian: the lowest byte first
        break;
      }
    }
    while (k[f] == src[f]) ++f;
    for (uint64_t a, b; l - f >= 8; l -= 8) {
      std::memcpy(&a, k + l - 7, 8), std::memcpy(&b, src + l - 7, 8);
      if (a != b) {
        l -= __builtin_clzll(a ^ b) / 8;
        break;
      }
    }
    while (k[l] == src[l]) --l;
    *first = f, *last = l;
    return true;
  }

  size_t RowBytes() const { return size_t(geometry_.bitmapWidth) * size_t(geometry_.pixelBytes); }
  uint8_t *Row(int y) { return bytes_.data() + size_t(y) * RowBytes(); }

  bool valid_ = false;
  Geometry geometry_{};
  std::array<uint32_t, 256> lut_{};
  std::vector<uint8_t> bytes_;  // per client row: the source row it was drawn from
  std::vector<RowState> rows_;  // per client row
};

}  // namespace host::detail
