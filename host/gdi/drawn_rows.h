// What StretchDIBits last drew into a window's client pixels, row by row:
// the source bytes and the colour table each drawn row came from, so that a
// later call with the same geometry redoes only the rows whose source or
// colours changed. Anything else that writes the pixels calls Forget.
//
// Keeping a row's bytes and comparing them costs memory traffic that a row
// changing on every paint never repays: a row found changed twice running
// is drawn without keeping for the next kRest draws, then kept again to see
// whether it has settled. A row not kept is always drawn.
#pragma once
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
    const void *pixels;
    int32_t clientWidth, clientHeight;
    bool operator==(const Geometry &) const = default;
  };

  // Starts a call. The rows kept stay only when the geometry and the colour
  // table equal the last call's. Returns false when the rows would take too
  // much memory to keep: then nothing is kept and every row must be drawn.
  bool Begin(const Geometry &g, const uint32_t lut[256]) {
    const size_t bytes = size_t(g.clientHeight) * size_t(g.bitmapWidth);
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

  // True when client row y holds columns [xa, xb) translated from the
  // source row src, of which bytes [c0, c0 + used) are the ones those
  // columns read.
  bool Holds(int y, int xa, int xb, const uint8_t *src, int c0, size_t used) {
    RowState &r = rows_[size_t(y)];
    if (r.lo > xa || xb > r.hi) return false;
    if (std::memcmp(Row(y) + c0, src + c0, used) == 0) {
      r.changes = 0;
      return true;
    }
    ++r.changes;
    return false;
  }

  // Client row y is about to be drawn. Returns where its source bytes go,
  // indexed by source column (the caller fills those of the columns it
  // draws, then calls Drew), or nullptr when the row is not to be kept.
  uint8_t *Keep(int y) {
    RowState &r = rows_[size_t(y)];
    r.lo = r.hi = 0;
    if (r.rest > 0) {
      --r.rest;
      return nullptr;
    }
    if (r.changes >= 2) {
      r.changes = 0;
      r.rest = kRest;
      return nullptr;
    }
    return Row(y);
  }
  // Client row y now holds columns [xa, xb), translated from the bytes kept
  // for it; what the row held beside them is no longer known.
  void Drew(int y, int xa, int xb) {
    rows_[size_t(y)].lo = xa;
    rows_[size_t(y)].hi = xb;
  }

  void Forget() { valid_ = false; }

 private:
  static constexpr size_t kMaxBytes = size_t(32) << 20;
  static constexpr uint8_t kRest = 15;
  struct RowState {
    int32_t lo = 0, hi = 0;  // the columns drawn from the kept bytes; none when lo == hi
    uint8_t changes = 0;     // changes found in a row
    uint8_t rest = 0;        // draws left without keeping
  };

  uint8_t *Row(int y) { return bytes_.data() + size_t(y) * size_t(geometry_.bitmapWidth); }
  const uint8_t *Row(int y) const {
    return bytes_.data() + size_t(y) * size_t(geometry_.bitmapWidth);
  }

  bool valid_ = false;
  Geometry geometry_{};
  std::array<uint32_t, 256> lut_{};
  std::vector<uint8_t> bytes_;  // per client row: the source row it was drawn from
  std::vector<RowState> rows_;  // per client row
};

}  // namespace host::detail
