// SPDX-License-Identifier: MIT
#include "sound/wav.h"

#include <cstring>

namespace {

// Builds and reads WAV files in memory, with small helpers that append or read little-endian
// numbers and four-letter tags. The writer lays out a fixed header before the samples, while the
// parser walks the chunks, so it also accepts files with other chunks between the ones it needs.
void Put(std::vector<uint8_t> &b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void Tag(std::vector<uint8_t> &b, const char *four) { b.insert(b.end(), four, four + 4); }

uint32_t Le(const uint8_t *p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

std::vector<uint8_t> WavBytes(uint32_t rate, const std::vector<uint8_t> &samples) {
  std::vector<uint8_t> b;
  const uint32_t n = uint32_t(samples.size());
  b.reserve(44 + size_t{n} + 1);
  Tag(b, "RIFF");
  // The RIFF size leaves out its own 8 bytes but counts the padding: 5 samples give 36 + 5 + 1 =
  // 42 in a 50-byte file. The data size below stays 5.
  Put(b, 36 + n + (n & 1), 4);
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  Put(b, 16, 4);
  Put(b, 1, 2);     // PCM
  Put(b, 1, 2);     // mono
  Put(b, rate, 4);
  Put(b, rate, 4);  // bytes a second
  Put(b, 1, 2);     // bytes a sample frame
  Put(b, 8, 2);     // bits a sample
  Tag(b, "data");
  Put(b, n, 4);
  b.insert(b.end(), samples.begin(), samples.end());
  if (n & 1) b.push_back(0);  // chunks are padded to an even length
  return b;
}

bool WavParse(const std::vector<uint8_t> &file, uint32_t *rate, std::vector<uint8_t> *samples, std::string *why) {
  const uint8_t *p = file.data();
  if (file.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
    *why = "not a RIFF WAVE file";
    return false;
  }
  bool fmt = false;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t len = Le(p + at + 4, 4);
    const size_t body = at + 8;
    // `body` is at most the file size here, so the subtraction can't wrap.
    if (len > file.size() - body) {
      *why = "a chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(p + at, "fmt ", 4) == 0) {
      // The length is tested first, which keeps the field reads inside the chunk.
      if (len < 16 || Le(p + body, 2) != 1 || Le(p + body + 2, 2) != 1 || Le(p + body + 14, 2) != 8) {
        *why = "not unsigned 8-bit mono PCM";
        return false;
      }
      *rate = Le(p + body + 4, 4);
      fmt = true;
    } else if (std::memcmp(p + at, "data", 4) == 0) {
      if (!fmt) break;
      samples->assign(p + body, p + body + len);
      return true;
    }
    // Skips the pad byte that follows an odd length.
    at = body + len + (len & 1);
  }
  *why = fmt ? "no data chunk" : "no fmt chunk before the data";
  return false;
}
