// SPDX-License-Identifier: MIT
// The hi-colour picture chunks. DTA_BRUN and DTA_LC cut each line into its
// cheapest packets of whole pixels (flic/write/line_planner.h); DTA_LC skips
// unchanged lines and pixels.
#include "flic/write/encode_hicolour.h"

#include <cstring>
#include <memory>
#include <vector>

#include "flic/write/line_planner.h"
#include "flic/write/picture_choice.h"

bool DtaBrunChunk(const uint8_t *pic, int w, int h, int bpp, Bytes &out, size_t budget) {
  const size_t start = out.size();
  const size_t at = BeginChunk(out, static_cast<int16_t>(PictureKind::kDtaBrun));
  // A count above 0 repeats one pixel, below 0 counts literal pixels.
  const Costs c{bpp, 1, 1 + bpp, 128, 127};
  LinePlanner planner;
  std::vector<Packet> plan;
  const size_t row = size_t(w) * bpp;
  for (int y = 0; y < h; ++y) {
    const uint8_t *line = pic + size_t(y) * row;
    planner.Plan(line, bpp, nullptr, w, c, plan);
    // The count byte is not read: the packets fill the line.
    out.push_back(plan.size() <= 255 ? static_cast<uint8_t>(plan.size()) : 0);
    for (const Packet &k : plan) {
      const uint8_t *px = line + size_t(k.start) * bpp;
      out.push_back(static_cast<uint8_t>(k.run ? k.count : -k.count));
      out.insert(out.end(), px, px + size_t(k.run ? 1 : k.count) * bpp);
    }
    if (out.size() - start > budget) {
      out.resize(start);
      return false;
    }
  }
  EndChunk(out, at);
  return true;
}

namespace {

// One changed line q over p: its packet count word, then the packets, each
// a skip byte in pixels and a signed count (below 0 a run, above 0 literals).
void PutLcLine(LinePlanner &planner, std::vector<Packet> &plan, bool *changed, const uint8_t *p,
               const uint8_t *q, int w, int bpp, Bytes &out) {
  const Costs c{bpp, 2, 2 + bpp, 127, 128};
  for (int x = 0; x < w; ++x) changed[x] = std::memcmp(p + size_t(x) * bpp, q + size_t(x) * bpp, size_t(bpp)) != 0;
  const size_t count = out.size();
  AppendLe16(out, 0);
  int packets = 0, col = 0;
  auto packet = [&](int x, int n, int8_t signedCount) {
    // A skip too long for its byte: skip 255 and write the unchanged pixel
    // after them as it is, so that no packet has a count of 0.
    while (x - col > 255) {
      out.push_back(255);
      out.push_back(1);
      const uint8_t *same = q + size_t(col + 255) * bpp;
      out.insert(out.end(), same, same + bpp);
      col += 256;
      ++packets;
    }
    out.push_back(static_cast<uint8_t>(x - col));
    out.push_back(static_cast<uint8_t>(signedCount));
    col = x + n;
    ++packets;
  };
  planner.PlanChanged(q, bpp, changed, w, c, plan);
  for (const Packet &k : plan) {
    const uint8_t *px = q + size_t(k.start) * bpp;
    packet(k.start, k.count, static_cast<int8_t>(k.run ? -k.count : k.count));
    out.insert(out.end(), px, px + size_t(k.run ? 1 : k.count) * bpp);
  }
  PutLe16(out, count, static_cast<uint16_t>(packets));
}

}  // namespace

bool DtaLcChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, int bpp, Bytes &out) {
  LinePlanner planner;
  std::vector<Packet> plan;
  std::unique_ptr<bool[]> changed(new bool[w]);
  return LineDeltaChunk(static_cast<int16_t>(PictureKind::kDtaLc), prev, cur, size_t(w) * bpp, h, out,
                        [&](const uint8_t *p, const uint8_t *q) {
                          PutLcLine(planner, plan, changed.get(), p, q, w, bpp, out);
                          return true;
                        });
}

void DtaCopyChunk(const uint8_t *pic, int w, int h, int bpp, Bytes &out) {
  const size_t at = BeginChunk(out, static_cast<int16_t>(PictureKind::kDtaCopy));
  out.insert(out.end(), pic, pic + size_t(w) * h * bpp);
  EndChunk(out, at);
}

PictureKind HiColourPictureChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, int bpp, bool first,
                                 Bytes &out) {
  PictureEncoders e{PictureKind::kDtaLc, PictureKind::kDtaBrun, PictureKind::kDtaCopy,
                    [&](Bytes &b) { return DtaLcChunk(prev, cur, w, h, bpp, b); },
                    [&](Bytes &b, size_t budget) { return DtaBrunChunk(cur, w, h, bpp, b, budget); },
                    // DTA_BRUN takes at least a count byte and a run packet per 127 pixels of a line.
                    FLI_CHUNK_HEAD_SIZE + size_t(h) * (1 + size_t(1 + bpp) * ((w + 126) / 127)),
                    nullptr};
  // Decoders in wide use read the lines of a DTA_COPY of odd width an even
  // number of pixels apart; DTA_BRUN's lines read alike everywhere.
  if (w % 2 == 0) e.copy = [&](Bytes &b) { DtaCopyChunk(cur, w, h, bpp, b); };
  return SmallestPicture(prev, cur, size_t(w) * h * bpp, first, e, out);
}
