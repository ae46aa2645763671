// SPDX-License-Identifier: MIT
// The frames of a hi-colour file for conversion: as RGB, or reduced to 256
// colours a frame for a format of indexed colours.
#include <cstdio>
#include <cstring>

#include "pack/quantize.h"
#include "picture.h"
#include "sequence.h"

bool SequenceNextDeep(Sequence &s, Picture8 &pic, Rows &rows, Rows written, bool first) {
  const size_t line = 3 * size_t(s.p.width);
  std::vector<uint8_t> &rgb = s.quantize ? s.truecolour : pic.truecolour;
  rgb.resize(line * s.p.height);
  std::vector<uint8_t> row(line);
  Rows differ;
  for (int y = written.first; y <= written.last; ++y) {
    SurfaceRgbRow(s.p, static_cast<uint16_t>(y), row.data());
    uint8_t *to = &rgb[static_cast<size_t>(y) * line];
    if (!first && std::memcmp(row.data(), to, line) == 0) continue;
    std::memcpy(to, row.data(), line);
    if (differ.Empty()) differ.first = y;
    differ.last = y;
  }
  if (first) differ = Rows{0, s.p.height - 1};
  if (s.quantize && !differ.Empty()) {  // a new table: every index may change
    IndexedFrame reduced;
    const std::string why = QuantizeRgb(rgb.data(), s.p.width, s.p.height, reduced);
    if (!why.empty()) {
      ProgressClear();
      std::fprintf(stderr, "flictool: %s: frame %u: %s\n", s.name.c_str(), s.done, why.c_str());
      s.failed = true;
      return false;
    }
    pic.pixels = std::move(reduced.pixels);
    pic.rgb.assign(reduced.rgb.begin(), reduced.rgb.end());
    differ = Rows{0, s.p.height - 1};
  }
  s.indexRows = differ;
  rows = differ;
  return true;
}
