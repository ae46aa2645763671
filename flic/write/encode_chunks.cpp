// SPDX-License-Identifier: MIT
// The picture chunks: BYTE_RUN, DELTA_FLI, DELTA_FLC, FLI_COPY and BLACK,
// and the choice of the smallest. Each line gets its cheapest cut into
// packets (flic/write/line_planner.h); unchanged lines are skipped.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "flic/write/encode.h"
#include "flic/write/line_planner.h"
#include "flic/write/picture_choice.h"

namespace {

// Encodes one picture as a single chunk, either whole or as changes against the picture before it.
// PictureChunk binds one format's encoders into a PictureEncoders, and SmallestPicture tries
// delta, run and copy in that order, a later one replacing the best so far only when it is
// smaller. The packet encoders have a LinePlanner cut each line and then write the packets behind
// their count. An encoder that gives up cuts the buffer back to its old length, so a failed try
// leaves no bytes behind.
constexpr int kMaxPackets = 255;  // what older players read of a line

}  // namespace

bool ByteRunChunk(const uint8_t *pic, int w, int h, Bytes &out, size_t budget) {
  const size_t start = out.size();
  size_t at = BeginChunk(out, static_cast<int16_t>(PictureKind::kByteRun));
  // Bytes per pixel, per packet head and per run packet, then the longest literal and the longest
  // run. Literal counts are written negated and so reach 128, while positive run counts stop at
  // 127.
  const Costs c{1, 1, 2, 128, 127};
  LinePlanner planner;
  std::vector<Packet> plan;
  for (int y = 0; y < h; ++y) {
    const uint8_t *row = pic + static_cast<size_t>(y) * w;
    planner.Plan(row, 1, nullptr, w, c, plan);
    const int packets = int(plan.size());
    // A count above 255 wraps here, but the check after the packets then drops the whole chunk.
    out.push_back(static_cast<uint8_t>(packets));
    for (const Packet &k : plan) {
      if (k.run) {
        out.push_back(static_cast<uint8_t>(k.count));
        out.push_back(row[k.start]);
      } else {
        // Five literals are written as 251, the byte for -5.
        out.push_back(static_cast<uint8_t>(-k.count));
        out.insert(out.end(), row + k.start, row + k.start + k.count);
      }
    }
    // The size includes the chunk header and is tested once a line, so the buffer may pass the
    // budget briefly before it is cut back.
    if (packets > kMaxPackets || out.size() - start > budget) {
      out.resize(start);
      return false;
    }
  }
  EndChunk(out, at);
  return true;
}

bool DeltaFliChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, Bytes &out) {
  int first = 0, last = h - 1;
  auto same = [&](int y) { return std::memcmp(prev + size_t(y) * w, cur + size_t(y) * w, w) == 0; };
  while (first < h && same(first)) ++first;
  // Past this test some line differs, which stops the backward search for `last` before it can run
  // below 0.
  if (first == h) return false;
  while (same(last)) --last;
  const size_t start = out.size();
  size_t at = BeginChunk(out, static_cast<int16_t>(PictureKind::kDeltaFli));
  AppendLe16(out, static_cast<uint16_t>(first));
  AppendLe16(out, static_cast<uint16_t>(last - first + 1));
  // The signs are the reverse of BYTE_RUN's: runs are negative and reach 128, literals stop at
  // 127.
  const Costs c{1, 2, 3, 127, 128};
  LinePlanner planner;
  std::vector<Packet> plan;
  std::unique_ptr<bool[]> changed(new bool[w]);
  for (int y = first; y <= last; ++y) {
    const uint8_t *p = prev + size_t(y) * w, *q = cur + size_t(y) * w;
    for (int x = 0; x < w; ++x) changed[x] = p[x] != q[x];
    // An index, not a pointer, because the appends below may move the vector's storage.
    size_t count = out.size();
    out.push_back(0);
    int packets = 0, col = 0;
    auto packet = [&](int x, int n, int8_t rep) {
      // With x = 600 and col = 0, two empty packets bring col to 510 and the real one skips 90:
      // three packets in the count.
      while (x - col > 255) {  // a skip too long for its byte: packets of nothing
        out.push_back(255);
        out.push_back(0);
        col += 255;
        ++packets;
      }
      out.push_back(static_cast<uint8_t>(x - col));
      out.push_back(static_cast<uint8_t>(rep));
      col = x + n;
      ++packets;
    };
    planner.PlanChanged(q, 1, changed.get(), w, c, plan);
    for (const Packet &k : plan) {
      if (k.run) {
        packet(k.start, k.count, static_cast<int8_t>(-k.count));
        out.push_back(q[k.start]);
      } else {
        packet(k.start, k.count, static_cast<int8_t>(k.count));
        out.insert(out.end(), q + k.start, q + k.start + k.count);
      }
    }
    // Empty skip packets count too, so plan.size() alone would not tell whether the line fits.
    if (packets > kMaxPackets) {
      out.resize(start);
      return false;
    }
    out[count] = static_cast<uint8_t>(packets);
  }
  EndChunk(out, at);
  return true;
}

namespace {

// What DELTA_FLC's lines share while one chunk is written.
struct FlcLines {
  int w = 0, pairs = 0;
  const Costs costs{2, 2, 4, 127, 128};
  LinePlanner planner;
  std::vector<Packet> plan;
  std::unique_ptr<bool[]> changed;
};

// The packets of one changed line q over p: the word for the odd last
// column where it changed, the packet count, then the packets. False, with
// `out` as it stood, when the line needs more packets than older players read.
bool PutFlcLine(FlcLines &l, const uint8_t *p, const uint8_t *q, Bytes &out) {
  const int w = l.w;
  const size_t start = out.size();
  // The pairs miss the last column of an odd width: 321 pixels make 160 pairs and leave column
  // 320. Its pixel travels in the low byte of this word, told from a packet count by the top bit.
  // `start` lies before the word, so a rollback removes it too.
  if (w % 2 != 0 && p[w - 1] != q[w - 1]) AppendLe16(out, static_cast<uint16_t>(0x8000 | q[w - 1]));
  size_t count = out.size();
  AppendLe16(out, 0);
  // One differing pixel marks the pair; its unchanged neighbour is rewritten with the value it
  // already has.
  for (int i = 0; i < l.pairs; ++i) l.changed[i] = p[2 * i] != q[2 * i] || p[2 * i + 1] != q[2 * i + 1];
  int packets = 0, col = 0;  // col in pairs
  auto packet = [&](int x, int n, int8_t packetCount) {
    // With x = 300 and col = 0, two packets of 254 columns bring col to 254 pairs, and the
    // remaining 46 pairs are written as 92.
    while (x - col > 127) {  // skips are columns, at most 255: packets of nothing
      out.push_back(254);
      out.push_back(0);
      col += 127;
      ++packets;
    }
    out.push_back(static_cast<uint8_t>(2 * (x - col)));
    out.push_back(static_cast<uint8_t>(packetCount));
    col = x + n;
    ++packets;
  };
  l.planner.PlanChanged(q, 2, l.changed.get(), l.pairs, l.costs, l.plan);
  for (const Packet &k : l.plan) {
    if (k.run) {
      packet(k.start, k.count, static_cast<int8_t>(-k.count));
      out.insert(out.end(), q + 2 * k.start, q + 2 * k.start + 2);
    } else {
      packet(k.start, k.count, static_cast<int8_t>(k.count));
      out.insert(out.end(), q + 2 * k.start, q + 2 * k.start + 2 * k.count);
    }
  }
  if (packets > kMaxPackets) {
    out.resize(start);
    return false;
  }
  PutLe16(out, count, static_cast<uint16_t>(packets));
  return true;
}

}  // namespace

bool DeltaFlcChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, Bytes &out) {
  FlcLines lines;
  lines.w = w;
  lines.pairs = w / 2;
  // A width of 1 has no pairs, and its only column goes through the odd-column word.
  lines.changed.reset(new bool[lines.pairs > 0 ? lines.pairs : 1]);
  return LineDeltaChunk(static_cast<int16_t>(PictureKind::kDeltaFlc), prev, cur, size_t(w), h, out,
                        [&](const uint8_t *p, const uint8_t *q) { return PutFlcLine(lines, p, q, out); });
}

void CopyChunk(const uint8_t *pic, int w, int h, Bytes &out) {
  size_t at = BeginChunk(out, static_cast<int16_t>(PictureKind::kCopy));
  out.insert(out.end(), pic, pic + size_t(w) * h);
  EndChunk(out, at);
}

// A bare header: the size written counts no payload.
void BlackChunk(Bytes &out) { EndChunk(out, BeginChunk(out, static_cast<int16_t>(PictureKind::kBlack))); }

PictureKind SmallestPicture(const uint8_t *prev, const uint8_t *cur, size_t n, bool first,
                            const PictureEncoders &e, Bytes &out) {
  // Frame 1 gets a chunk even when it equals the black start.
  if (!first && std::memcmp(prev, cur, n) == 0) return PictureKind::kNone;
  bool zero = true;
  for (size_t i = 0; i < n && zero; ++i) zero = cur[i] == 0;
  if (zero) {
    BlackChunk(out);
    return PictureKind::kBlack;
  }
  Bytes best;
  PictureKind kind = PictureKind::kNone;
  if (!first && e.delta(best)) kind = e.deltaKind;
  // A run chunk cannot be smaller than leastRun, so a delta at or below that size wins without the
  // encoding being tried.
  if (kind == PictureKind::kNone || best.size() > e.leastRun) {
    Bytes run;
    // The budget of one byte less makes a tie go to the delta and stops a losing run early.
    if (e.run(run, kind == PictureKind::kNone ? SIZE_MAX : best.size() - 1)) {
      best.swap(run);
      kind = e.runKind;
    }
  }
  // A copy's size is known beforehand, so it is built only when it wins. The encoder may be unset,
  // as for hi-colour pictures of odd width.
  if (e.copy && (kind == PictureKind::kNone || best.size() > FLI_CHUNK_HEAD_SIZE + n)) {
    best.clear();
    e.copy(best);
    kind = e.copyKind;
  }
  out.insert(out.end(), best.begin(), best.end());
  return kind;
}

PictureKind PictureChunk(const uint8_t *prev, const uint8_t *cur, int w, int h, bool flc, bool first,
                         Bytes &out) {
  PictureEncoders e{flc ? PictureKind::kDeltaFlc : PictureKind::kDeltaFli, PictureKind::kByteRun, PictureKind::kCopy,
                    [&](Bytes &b) { return flc ? DeltaFlcChunk(prev, cur, w, h, b) : DeltaFliChunk(prev, cur, w, h, b); },
                    [&](Bytes &b, size_t budget) { return ByteRunChunk(cur, w, h, b, budget); },
                    // BYTE_RUN takes at least a count byte and one packet per 127 pixels of a line.
                    FLI_CHUNK_HEAD_SIZE + size_t(h) * (1 + 2 * ((w + 126) / 127)),
                    [&](Bytes &b) { CopyChunk(cur, w, h, b); }};
  return SmallestPicture(prev, cur, size_t(w) * h, first, e, out);
}
