// Image chunk encoders of the FLIC writer: BYTE_RUN, DELTA_FLI, DELTA_FLC.
#include <stdexcept>

#include "flicwriter.h"

namespace flicw {

namespace {

// Length of the run of equal elements of v starting at i, at most `most`.
template <typename T>
int RunAt(const std::vector<T> &v, int i, int end, int most) {
  // With i < end the result is at least 1, which means no repeat.
  int j = i + 1;
  while (j < end && j - i < most && v[j] == v[i]) ++j;
  return j - i;
}

// Splits v[from, to) into repeat packets (runs of at least `minRun`, at most
// `maxRun`) and literal packets (at most `maxLit`): {count, is_run} pairs.
template <typename T>
std::vector<std::pair<int, bool>> Packets(const std::vector<T> &v, int from, int to, int minRun, int maxRun,
                                          int maxLit) {
  std::vector<std::pair<int, bool>> out;
  int i = from;
  while (i < to) {
    int r = RunAt(v, i, to, maxRun);
    if (r >= minRun) {
      out.push_back({r, true});
      i += r;
      continue;
    }
    // A literal packet stops where a run worth its own packet begins. The first test always holds
    // for j == i, so i moves on. With minRun 3, 5 5 5 7 8 becomes {3, true}, {2, false}.
    int j = i;
    while (j < to && j - i < maxLit && RunAt(v, j, to, maxRun) < minRun) ++j;
    out.push_back({j - i, false});
    i = j;
  }
  return out;
}

std::vector<uint8_t> Line(const Picture &p, int y) {
  auto first = p.pixels.begin() + static_cast<long>(y) * p.width;
  return {first, first + p.width};
}

// The delta encoders read both pictures at the same coordinates, so a mismatch has to stop here.
void CheckSameSize(const Picture &a, const Picture &b) {
  if (a.width != b.width || a.height != b.height) throw std::invalid_argument("pictures differ in size");
}

}  // namespace

Bytes ByteRun(const Picture &pic) {
  Bytes b;
  for (int y = 0; y < pic.height; ++y) {
    std::vector<uint8_t> line = Line(pic, y);
    // A repeat costs two bytes, so runs shorter than 3 gain nothing. The limits differ because the
    // count is a signed byte, with literals on the negative side.
    auto packets = Packets(line, 0, pic.width, 3, 127, 128);
    // The packet count must fit one byte. RunAt stops at 127, so this minRun is never reached and
    // the line is cut into literals of 128: 640 pixels take 5 packets.
    if (packets.size() > 255) packets = Packets(line, 0, pic.width, 1 << 30, 127, 128);  // literals only
    if (packets.size() > 255) throw std::invalid_argument("line too wide for BYTE_RUN");
    Put8(b, static_cast<uint8_t>(packets.size()));
    int x = 0;
    for (auto [n, run] : packets) {
      if (run) {
        Put8(b, static_cast<uint8_t>(n));
        Put8(b, line[x]);
      } else {
        // Negative means literal here, the opposite of DELTA_FLI: 5 literals are written as 251.
        Put8(b, static_cast<uint8_t>(-n));
        b.insert(b.end(), line.begin() + x, line.begin() + x + n);
      }
      x += n;
    }
  }
  return Chunk(kByteRun, b);
}

namespace {

// The DELTA_FLI packets of one line: changed stretches, each after a skip.
Bytes FliLine(const std::vector<uint8_t> &prev, const std::vector<uint8_t> &next, bool merged, int *count) {
  Bytes b;
  // col is where a reader stands after the last packet, so x - col is the gap to skip; n counts
  // packets, skip-only ones included.
  int w = static_cast<int>(next.size()), col = 0, n = 0;
  int x = 0;
  while (x < w) {
    if (prev[x] == next[x]) {
      ++x;
      continue;
    }
    int e = x;
    if (merged) {  // one stretch up to the last change of the line
      // Unchanged pixels in between are sent again, which saves packets at the cost of bytes. The
      // scan back needs no bound, since pixel x itself differs.
      e = w;
      while (prev[e - 1] == next[e - 1]) --e;
    } else {
      while (e < w && prev[e] != next[e]) ++e;
    }
    int skip = x - col;
    // A gap of 600 gives two packets of 255 and leaves 90 for the next real packet.
    for (; skip > 255; skip -= 255, ++n) {  // skip-only packet: count 0
      Put8(b, 255);
      Put8(b, 0);
    }
    for (auto [len, run] : Packets(next, x, e, 3, 128, 127)) {
      // Only the first packet of a stretch carries the skip; the rest follow on directly.
      Put8(b, static_cast<uint8_t>(skip));
      skip = 0;
      if (run) {
        Put8(b, static_cast<uint8_t>(-len));
        Put8(b, next[x]);
      } else {
        Put8(b, static_cast<uint8_t>(len));
        b.insert(b.end(), next.begin() + x, next.begin() + x + len);
      }
      x += len;
      ++n;
    }
    col = x = e;
  }
  *count = n;
  return b;
}

}  // namespace

Bytes DeltaFli(const Picture &prev, const Picture &next) {
  CheckSameSize(prev, next);
  int first = -1, last = -1;
  for (int y = 0; y < next.height; ++y)
    if (Line(prev, y) != Line(next, y)) {
      if (first < 0) first = y;
      last = y;
    }
  // Equal pictures give no chunk, and Encode leaves such empty results out of the frame.
  if (first < 0) return {};
  Bytes b;
  Put16(b, static_cast<uint16_t>(first));
  Put16(b, static_cast<uint16_t>(last - first + 1));
  for (int y = first; y <= last; ++y) {
    int n;
    Bytes line = FliLine(Line(prev, y), Line(next, y), false, &n);
    // Every other pixel changed over 640 gives 320 packets, too many for the count byte; merged,
    // even a stretch without runs needs only 6.
    if (n > 255) line = FliLine(Line(prev, y), Line(next, y), true, &n);
    if (n > 255) throw std::invalid_argument("line too wide for DELTA_FLI");
    Put8(b, static_cast<uint8_t>(n));
    Append(b, line);
  }
  return Chunk(kDeltaFli, b);
}

Bytes DeltaFlc(const Picture &prev, const Picture &next) {
  CheckSameSize(prev, next);
  int w = next.width, pairs = w / 2;
  Bytes b;
  int nlines = 0, skipped = 0;
  for (int y = 0; y < next.height; ++y) {
    std::vector<uint8_t> p = Line(prev, y), q = Line(next, y);
    if (p == q) {
      ++skipped;
      continue;
    }
    // Skips are written only once a changed line follows, so unchanged lines at the bottom cost
    // nothing. At most 16384 a word keeps the top two bits set: 20000 lines become 0xC000 and then
    // 65536 - 3616.
    for (; skipped > 0; skipped -= std::min(skipped, 16384))  // line skip words
      Put16(b, static_cast<uint16_t>(65536 - std::min(skipped, 16384)));
    // The last pixel of an odd width has no partner for a word packet, so it travels in a word of
    // its own ahead of the packet count. If nothing else changed, that count is 0.
    if (w % 2 == 1 && p[w - 1] != q[w - 1]) Put16(b, static_cast<uint16_t>(0x8000 | q[w - 1]));
    std::vector<uint16_t> words(pairs), old(pairs);
    for (int k = 0; k < pairs; ++k) {
      words[k] = static_cast<uint16_t>(q[2 * k] | q[2 * k + 1] << 8);
      old[k] = static_cast<uint16_t>(p[2 * k] | p[2 * k + 1] << 8);
    }
    Bytes packets;
    int n = 0, col = 0;  // col counts pairs
    for (int k = 0; k < pairs;) {
      if (words[k] == old[k]) {
        ++k;
        continue;
      }
      int e = k;
      while (e < pairs && words[e] != old[e]) ++e;
      // col and k count pairs, but the skip byte counts pixels, hence the factor 2.
      int skip = 2 * (k - col);
      // Skips here are even, so 254 is the largest that fits: 600 leaves 92 after two packets.
      for (; skip > 255; skip -= 254, ++n) {  // skip-only packet: a copy of 0 words
        Put8(packets, 254);
        Put8(packets, 0);
      }
      // Two equal words already pay off as a repeat, taking 2 bytes of data instead of 4. Lengths
      // are in words.
      for (auto [len, run] : Packets(words, k, e, 2, 128, 127)) {
        Put8(packets, static_cast<uint8_t>(skip));
        skip = 0;
        Put8(packets, static_cast<uint8_t>(run ? -len : len));
        for (int i = 0; i < (run ? 1 : len); ++i) Put16(packets, words[k + i]);
        k += len;
        ++n;
      }
      col = k = e;
    }
    // The top two bits must stay clear, as they mark the skip and last-pixel words above.
    if (n > 0x3FFF) throw std::invalid_argument("line too wide for DELTA_FLC");
    Put16(b, static_cast<uint16_t>(n));
    Append(b, packets);
    ++nlines;
  }
  if (nlines == 0) return {};
  if (nlines > 0xFFFF) throw std::invalid_argument("too many lines for DELTA_FLC");
  Bytes payload;
  // The count leaves out skipped lines and is known only after the loop, so the lines are gathered
  // in b first.
  Put16(payload, static_cast<uint16_t>(nlines));
  Append(payload, b);
  return Chunk(kDeltaFlc, payload);
}

}  // namespace flicw
